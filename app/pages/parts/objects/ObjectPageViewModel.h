#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/objects/ObjectActions.h"
#include "core/ssh/SshConnector.h"

#include <QTimer>

#include <chrono>

namespace Tollgard::App::Pages {

// The base of an object page (a container, a site, a virtual machine): its
// poll every ten seconds while shown, from the refresh button and after each
// action; the object's sections, or a message in their place when the host
// cannot be polled or no longer lists the object. Appearing, refresh and the
// poll after an action supersede an older poll; a timer tick polls only when
// the newest poll is not still waiting, so a slow host is not flooded. A
// poll that has not ended within its budget is given up and said to have
// timed out, and the next tick polls afresh, so a read that hangs never stops
// the page's rhythm.
class ObjectPageViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of object pages")
    Q_PROPERTY(bool objectShown READ ObjectShown NOTIFY objectShownChanged)

public:
    static constexpr std::chrono::seconds AutoRefreshInterval{10};
    // A connect and the longest read after it (a Windows host's PowerShell
    // loading its modules cold), so a slow host's read ends first.
    static constexpr std::chrono::seconds DefaultPollBudget{60};
    static_assert(DefaultPollBudget > Core::Ssh::ReadBudgetFloor(), "a poll gives a long SSH read time to end");

    bool ObjectShown() const { return m_objectShown; }

    Q_INVOKABLE void refresh() { Run(PollAsync()); }

    QCoro::Task<> PollAsync();
    QCoro::Task<> TickAsync();

    // How long a poll may run before it is given up (tests shorten it).
    void SetPollBudget(std::chrono::milliseconds budget) { m_pollBudget = budget; }

Q_SIGNALS:
    void objectShownChanged();

protected:
    ObjectPageViewModel();

    // One request for the object and what it shows; the guard is the poll's.
    virtual QCoro::Task<> PollObjectAsync(Framework::Guard guard) = 0;

    void OnAppearing() override;
    void OnDisappearing() override;

    // The object's sections (clearing the message), or a message in their place.
    void ShowObject();
    void ShowMessage(const QString& text, Theme::Tone tone);
    // A poll that did not reach the object: its failure, in the one wording
    // and tone, in the sections' place.
    template<typename T>
    void ShowPollFailure(const Core::Monitoring::EndpointPollResult<T>& result)
    {
        const auto view = Framework::Failures::Describe(Framework::Failures::FromPoll(result));
        ShowMessage(view.Text, view.Tone);
    }

    // Runs one action of a group; the poll after it is this page's.
    QCoro::Task<> RunActionAsync(ObjectActionGroup& group, ObjectActionGroup::Request request);

private:
    void OnPollOverdue(quint64 serial);

    Framework::Generation m_polls{PageLifetime()};
    QTimer m_timer;
    std::chrono::milliseconds m_pollBudget = DefaultPollBudget;
    // The newest poll's number, and that of the newest one still running (0: none).
    quint64 m_pollSerial = 0;
    quint64 m_runningPoll = 0;
    bool m_objectShown = true;
};

} // namespace Tollgard::App::Pages

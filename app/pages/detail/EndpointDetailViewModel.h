#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/detail/DetailBody.h"
#include "app/pages/detail/HostActionsViewModel.h"
#include "core/endpoints/EndpointRules.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/network/IIpGeolocationService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace Tollgard::App::Pages::Detail {

// What the page itself uses, beside its actions card and its kind's body.
struct DetailServices {
    Core::Endpoints::IEndpointStore& Endpoints;
    Core::Settings::IAppSettingsStore& Settings;
    Core::Network::IIpGeolocationService& Geolocation;
    Framework::DialogService& Dialogs;
    HostActionServices Actions;
};

// Makes the body of the page's endpoint kind; none: a kind the page cannot
// poll (the status line says so).
using DetailBodyFactory = std::function<std::unique_ptr<DetailBody>(DetailPage&)>;

// The dashboard of one endpoint: the header (address, where the server is,
// auto refresh and its interval, the status line), the host actions card,
// and the body of the endpoint's kind, which it polls whenever it appears
// and then on its own timer while auto refresh is on. Polls never overlap: a
// tick while one runs starts none, and only the newest poll of a page that
// has stayed shown since it started is applied. The first poll's end hides
// the loading gauge for good.
class EndpointDetailViewModel : public Framework::PageViewModel, private DetailPage {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the detail route")
    Q_PROPERTY(QString endpointUrl READ EndpointUrl CONSTANT)
    Q_PROPERTY(QString locationText READ LocationText NOTIFY locationTextChanged)
    Q_PROPERTY(bool autoRefresh READ AutoRefresh NOTIFY autoRefreshChanged)
    Q_PROPERTY(int refreshSeconds READ RefreshSeconds NOTIFY refreshSecondsChanged)
    Q_PROPERTY(bool loading READ Loading NOTIFY loadingChanged)
    Q_PROPERTY(double loadingPercent READ LoadingPercent NOTIFY loadingPercentChanged)
    Q_PROPERTY(Tollgard::App::Pages::Detail::HostActionsViewModel* actions READ Actions CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::Detail::DetailBody* body READ Body CONSTANT)

public:
    struct Options {
        std::chrono::milliseconds LoadingStep{450};
        // Refresh intervals are counted in these; tests shorten them.
        std::chrono::milliseconds Second{1000};
    };

    EndpointDetailViewModel(Core::Endpoints::EndpointConfig endpoint, DetailServices services, PageRoutes& routes,
                            const DetailBodyFactory& makeBody, Options options);
    EndpointDetailViewModel(Core::Endpoints::EndpointConfig endpoint, DetailServices services, PageRoutes& routes,
                            const DetailBodyFactory& makeBody)
        : EndpointDetailViewModel(std::move(endpoint), services, routes, makeBody, Options{})
    {
    }
    ~EndpointDetailViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/EndpointDetailPage.qml")); }

    // The refresh intervals the stepper offers; a stored value outside them
    // shows as the default.
    static constexpr int32_t MinimumRefreshSeconds = Core::Endpoints::MinimumRefreshSeconds;
    static constexpr int32_t MaximumRefreshSeconds = Core::Endpoints::MaximumRefreshSeconds;
    static constexpr int32_t RefreshStepSeconds = Core::Endpoints::RefreshStepSeconds;
    static constexpr int32_t DefaultRefreshSeconds = 10;
    // The loading gauge eases towards its ceiling until the first poll ends.
    static constexpr double LoadingCeiling = 92;
    static double NextLoadingPercent(double percent);

    QString EndpointUrl() const { return m_endpoint.Url; }
    QString LocationText() const { return m_locationText; }
    bool AutoRefresh() const { return m_autoRefresh; }
    int RefreshSeconds() const { return m_refreshSeconds; }
    bool Loading() const { return m_loading; }
    double LoadingPercent() const { return m_loadingPercent; }
    HostActionsViewModel* Actions() { return m_actions.get(); }
    DetailBody* Body() { return m_body.get(); }
    const Core::Endpoints::EndpointConfig& Endpoint() const { return m_endpoint; }
    bool PollRunning() const { return m_pollRunning; }
    bool RefreshTimerActive() const { return m_refreshTimer.isActive(); }

    // One poll of the endpoint by its kind (tests await it; the page starts
    // it through StartPoll, which keeps polls from overlapping).
    QCoro::Task<> PollAsync();
    // Where the server is, once per page.
    QCoro::Task<> LookUpLocationAsync();
    // Writes the two refresh settings of the endpoint, and nothing else.
    QCoro::Task<> PersistRefreshSettingsAsync();

    Q_INVOKABLE void setAutoRefresh(bool on);
    Q_INVOKABLE void setRefreshSeconds(int seconds);
    Q_INVOKABLE void edit();

Q_SIGNALS:
    void locationTextChanged();
    void autoRefreshChanged();
    void refreshSecondsChanged();
    void loadingChanged();
    void loadingPercentChanged();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;

private:
    // DetailPage
    const Core::Endpoints::EndpointConfig& CurrentEndpoint() const override { return m_endpoint; }
    bool IsPageShown() const override { return IsShown(); }
    Framework::Guard Alive() const override { return PageViewModel::Alive(); }
    void RequestPoll() override;
    void RunOnPage(QCoro::Task<> task) override { Run(std::move(task)); }
    Framework::DialogService& Dialogs() override { return m_services.Dialogs; }
    PageRoutes& Routes() override { return m_routes; }

    // Starts a poll unless one runs.
    void StartPoll();
    void ShowPollStatus(const DetailStatus& status);
    void RestartRefreshTimer();
    void OnLoadingTick();
    void StopLoading();

    Core::Endpoints::EndpointConfig m_endpoint;
    DetailServices m_services;
    PageRoutes& m_routes;
    Options m_options;
    std::unique_ptr<HostActionsViewModel> m_actions;
    std::unique_ptr<DetailBody> m_body;
    QString m_locationText;
    bool m_locationStarted = false;
    // Counts the times the page was left: an answer to a request made
    // before the latest leave is dropped.
    uint64_t m_leaves = 0;
    bool m_autoRefresh = true;
    int32_t m_refreshSeconds = DefaultRefreshSeconds;
    bool m_loading = true;
    double m_loadingPercent = 0;
    bool m_pollRunning = false;
    // Numbers the polls, so that a dropped poll that ends late does not end
    // the newer one's turn.
    uint64_t m_pollSequence = 0;
    // A poll asked for while one ran (after a kill): it follows that one.
    bool m_pollAgain = false;
    QTimer m_refreshTimer;
    QTimer m_loadingTimer;
    // Each poll is the newest of this generation; hiding the page drops (and
    // cancels) the one that runs.
    Framework::Generation m_polls{PageLifetime()};
};

} // namespace Tollgard::App::Pages::Detail

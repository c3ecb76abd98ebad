#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/pages/parts/PageRoutes.h"
#include "core/async/WhenAll.h"
#include "core/endpoints/EndpointConfig.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace Tollgard::App::Pages::Detail {

// What the detail page offers the sections of its endpoint kind: the
// endpoint as the page holds it now, whether the page is shown, a guard of
// the open page, a fresh poll, the one dialog service and the routes.
class DetailPage {
public:
    virtual ~DetailPage() = default;

    virtual const Core::Endpoints::EndpointConfig& CurrentEndpoint() const = 0;
    virtual bool IsPageShown() const = 0;
    // A guard that holds while the page is open (its token is the page's).
    virtual Framework::Guard Alive() const = 0;
    // Polls again: at once, or when the poll that runs now has ended.
    virtual void RequestPoll() = 0;
    // Runs a coroutine of the page (a tap's action); what it throws reaches
    // the status line.
    virtual void RunOnPage(QCoro::Task<> task) = 0;
    virtual Framework::DialogService& Dialogs() = 0;
    virtual PageRoutes& Routes() = 0;
};

// Awaits a poll's requests, started together and joined by Async::WhenAll
// (which awaits every one before it raises the first failure), and hands back
// what they raised in `failure` instead of raising it (the answers are then
// empty), so that the poll can hide what it showed before it raises it.
template<typename T>
QCoro::Task<T> CatchInto(QCoro::Task<T> task, std::exception_ptr& failure)
{
    try {
        auto result = co_await std::move(task);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return T{};
}

// What one poll leaves in the page's status line.
struct DetailStatus {
    // Set: the primary request failed (the status line shows it in the
    // failure or mismatch format).
    std::optional<Framework::Failure> Failure;
    // Otherwise this text in the success tone; empty clears the line.
    QString ReachableText;
    // A note in the neutral tone instead (a kind the page cannot poll).
    QString NeutralText;
};

// The sections of one endpoint kind: the view model behind the body of the
// detail page (everything below the header and the host actions card). The
// page makes one through the factory its router hands it, polls it, and
// loads its QML component (BodyUrl, which takes `body` as a required
// property) into the content area. A new kind of sections is a subclass and
// one line in the shell's DetailPages; the page itself does not change.
class DetailBody : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(QUrl bodyUrl READ BodyUrl CONSTANT)

public:
    explicit DetailBody(DetailPage& page) : m_page(page) {}

    virtual QUrl BodyUrl() const = 0;

    // One poll: starts every request of the kind together, awaits them, and
    // then, only while `guard` holds (the newest poll of a page that is still
    // shown), applies what came back and says what the status line shows.
    // The page starts no poll while one runs and ignores the status of a
    // poll whose guard no longer holds.
    virtual QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) = 0;

protected:
    DetailPage& Page() { return m_page; }
    const DetailPage& Page() const { return m_page; }

private:
    DetailPage& m_page;
};

} // namespace Tollgard::App::Pages::Detail

#pragma once

#include "app/pages/detail/DetailBody.h"
#include "core/monitoring/EndpointPollResult.h"

#include <functional>

namespace Tollgard::App::Pages::Detail {

// The body of a kind whose own sections are not there yet (Proxmox VE,
// Backup Server, ESXi): its poll asks the kind's first request and says in
// the status line whether the endpoint answers, and how fast. A kind's own
// body replaces it in DetailPages.
class ReachabilitySectionsViewModel : public DetailBody {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")

public:
    // The kind's first request: what its answer was, and how long it took.
    struct Probe {
        Core::Monitoring::ConnectivityState State{};
        std::optional<QString> ErrorMessage;
        std::optional<std::chrono::milliseconds> Latency;
    };
    using Request = std::function<QCoro::Task<Probe>(Core::Endpoints::EndpointConfig, Core::Async::CancellationToken)>;

    ReachabilitySectionsViewModel(DetailPage& page, Request request) : DetailBody(page), m_request(std::move(request))
    {
    }

    // Adapts a service's poll to a Probe.
    template<typename T>
    static QCoro::Task<Probe> ProbeOf(Core::Monitoring::PollTask<T> poll)
    {
        auto result = co_await std::move(poll);
        co_return Probe{result.State, result.ErrorMessage, result.Latency};
    }

    QUrl BodyUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/ReachabilitySections.qml"));
    }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

private:
    Request m_request;
};

} // namespace Tollgard::App::Pages::Detail

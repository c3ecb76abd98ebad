#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/proxmox/IProxmoxNodeReads.h"
#include "core/proxmox/ProxmoxHttpClient.h"
#include "core/proxmox/ProxmoxJsonContext.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/proxmox/ProxmoxTicketAuthService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace Tollgard::Core::Proxmox {

// A reply that arrived without what the caller needs (no status record, no
// console ticket, ...): the request failed, with this message.
class MissingDataError : public Error {
public:
    using Error::Error;
};

// The HTTPS client beneath the Proxmox VE and Backup Server services: a fresh
// client per request with the endpoint's base address, its certificate pin
// and its authentication (an API token header, or a login ticket as the
// server's cookie with the CSRF token on writes); the request operations with
// their 5-second budget and failure mapping; and the reads both servers share.
class ProxmoxApiClientBase : public virtual IProxmoxNodeReads {
public:
    static constexpr std::chrono::milliseconds RequestTimeout{5000};

    struct AuthenticatedClient {
        std::unique_ptr<ProxmoxHttpClient> Client;
        std::optional<QString> CsrfToken; // only with a login ticket
        std::optional<QString> Ticket;    // the login ticket the client carries
    };

    ProxmoxApiClientBase(Tls::ICertificateTrustStore& trustStore, Credentials::ICredentialStore& credentialStore,
                         HttpHandlerFactory handlerFactory = {},
                         std::shared_ptr<IProxmoxTicketAuthService> ticketService = {},
                         std::chrono::milliseconds requestTimeout = RequestTimeout);
    ~ProxmoxApiClientBase() override;

    PollTask<ProxmoxNodeStatus> GetNodeStatusAsync(Endpoints::EndpointConfig endpoint,
                                                   Async::CancellationToken token) override;
    PollTask<QList<BackupTaskSummary>> GetRecentBackupTasksAsync(Endpoints::EndpointConfig endpoint, int32_t limit,
                                                                 Async::CancellationToken token) override;
    PollTask<QList<BackupTaskSummary>> GetRecentTasksAsync(Endpoints::EndpointConfig endpoint, int32_t limit,
                                                           Async::CancellationToken token) override;
    PollTask<QString> GetTaskLogAsync(Endpoints::EndpointConfig endpoint, QString upid,
                                      Async::CancellationToken token) override;
    PollTask<QString> GetVersionAsync(Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;
    PollTask<QList<ProxmoxDiskSummary>> GetDisksAsync(Endpoints::EndpointConfig endpoint,
                                                      Async::CancellationToken token) override;
    PollTask<ProxmoxDiskSmartInfo> GetDiskSmartAsync(Endpoints::EndpointConfig endpoint, QString devicePath,
                                                     Async::CancellationToken token) override;

    // The bare login ticket for a console, or why there is none (an endpoint
    // that signs in with a token is refused in the application's own words).
    QCoro::Task<Result<QString>> GetPveAuthCookieAsync(Endpoints::EndpointConfig endpoint,
                                                       Async::CancellationToken token);

    // The node-scoped path prefix with the node name escaped.
    static QString NodePath(const QString& node);

    // The path of one task's resource (`suffix` after the task's segment) on
    // the node that ran it, taken from the UPID; none for a text that is not
    // a UPID.
    static std::optional<QString> TaskPath(const QString& upid, const QString& suffix);

protected:
    // The node name that node-scoped paths need.
    virtual PollTask<QString> ResolveNodeNameAsync(Endpoints::EndpointConfig endpoint,
                                                   Async::CancellationToken token) = 0;
    // The task type that counts as a backup on this kind of server.
    virtual QString BackupTaskTypeFilter() const = 0;
    // The word that opens the API-token header value.
    virtual QString AuthHeaderScheme() const = 0;
    // The cookie this kind of server reads the login ticket from.
    virtual QLatin1StringView AuthCookieName() const = 0;

    // The client, or why there is none (a refusal, a time-out, a changed
    // certificate).
    QCoro::Task<Result<AuthenticatedClient>> CreateAuthenticatedClientAsync(Endpoints::EndpointConfig endpoint,
                                                                            std::optional<QString> pin,
                                                                            Async::CancellationToken token);

    // GET a resource, read it as TResponse and map it. Latency only here.
    template<class TResponse, class Map>
    auto PollAsync(Endpoints::EndpointConfig endpoint, QString path, Map map, Async::CancellationToken token)
        -> PollTask<std::invoke_result_t<Map&, const TResponse&>>;

    // PollAsync, and whether the server answered at all: a failure with an
    // answer (an HTTP error status, a reply that does not read) is the
    // resource's, one without (no connection, time-out, refused certificate,
    // no credentials) the endpoint's.
    template<class TResponse, class Map>
    auto PollAnsweredAsync(Endpoints::EndpointConfig endpoint, QString path, Map map, Async::CancellationToken token)
        -> QCoro::Task<std::pair<Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>, bool>>;

    // GET a resource, read it as TResponse and map it: the value, or the
    // failure as the request or the reading met it.
    template<class TResponse, class Map>
    auto ReadAsync(Endpoints::EndpointConfig endpoint, QString path, Map map, Async::CancellationToken token)
        -> QCoro::Task<Result<std::invoke_result_t<Map&, const TResponse&>>>;

    // Sends an action (POST, or the method given) and yields the task's UPID,
    // the empty text when the reply names none.
    PollTask<QString> PostActionAsync(Endpoints::EndpointConfig endpoint, QString path, Async::CancellationToken token,
                                      QByteArray method = {}, FormFields form = {});

    // POST a form, read the reply as TResponse and map it.
    template<class TResponse, class Map>
    auto PostForJsonAsync(Endpoints::EndpointConfig endpoint, QString path, Map map, Async::CancellationToken token,
                          FormFields form = {}) -> PollTask<std::invoke_result_t<Map&, const TResponse&>>;

    // The node step: the node name, or the failure to pass on. A success
    // without a name is a failure here.
    QCoro::Task<std::pair<std::optional<QString>, Monitoring::EndpointPollResult<QString>>> NodeStepAsync(
        const Endpoints::EndpointConfig& endpoint, Async::CancellationToken token);

    IProxmoxTicketAuthService& TicketService() { return *m_ticketService; }

private:
    // A successful reply's body.
    struct Reply {
        QByteArray Body;
        std::optional<std::chrono::milliseconds> Latency;
    };
    // One exchange through the whole pipeline up to the status check: the
    // reply, or why there is none.
    struct Exchange {
        Result<Reply> Outcome;
        bool Answered = false; // an HTTP reply arrived, whatever its status
        // The status of an HTTP error reply.
        std::optional<int> HttpStatus;
    };
    QCoro::Task<Exchange> ExchangeAsync(Endpoints::EndpointConfig endpoint, QByteArray method, QString path,
                                        FormFields form, bool write, Async::CancellationToken token);

    template<class TResponse, class Map>
    static auto Read(const Exchange& exchange, Map& map) -> Result<std::invoke_result_t<Map&, const TResponse&>>;
    template<class TResponse, class Map>
    static auto Decode(const Endpoints::EndpointConfig& endpoint, const QDateTime& polledAt, const Exchange& exchange,
                       Map& map) -> Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>;

    Tls::ICertificateTrustStore& m_trustStore;
    Credentials::ICredentialStore& m_credentialStore;
    HttpHandlerFactory m_handlerFactory;
    std::chrono::milliseconds m_requestTimeout;
    Http::PinnedConnectionPool m_connections;
    std::shared_ptr<IProxmoxTicketAuthService> m_ticketService;
};

template<class TResponse, class Map>
auto ProxmoxApiClientBase::Read(const Exchange& exchange, Map& map)
    -> Result<std::invoke_result_t<Map&, const TResponse&>>
{
    if (!exchange.Outcome) {
        return Fail(exchange.Outcome.error());
    }
    try {
        const std::optional<TResponse> reply = ProxmoxJsonContext::Read<TResponse>(exchange.Outcome->Body);
        if (!reply) {
            return Fail(Failure(FailureKind::ProtocolError, ProxmoxTexts::EmptyReply(),
                                UserText::Reason("proxmox.reply.empty")));
        }
        return map(*reply);
    } catch (const Async::OperationCanceledError&) {
        throw;
    } catch (const Error& error) {
        // An unreadable reply, or a map that found nothing to map.
        return Fail(Failure::Of(error));
    }
}

template<class TResponse, class Map>
auto ProxmoxApiClientBase::Decode(const Endpoints::EndpointConfig& endpoint, const QDateTime& polledAt,
                                  const Exchange& exchange, Map& map)
    -> Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>
{
    using Polled = Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>;
    auto read = Read<TResponse>(exchange, map);
    if (!read) {
        return Polled::Failed(endpoint, polledAt, read.error(), exchange.HttpStatus);
    }
    return Polled::Success(endpoint, std::move(*read), polledAt, exchange.Outcome->Latency);
}

template<class TResponse, class Map>
auto ProxmoxApiClientBase::ReadAsync(Endpoints::EndpointConfig endpoint, QString path, Map map,
                                     Async::CancellationToken token)
    -> QCoro::Task<Result<std::invoke_result_t<Map&, const TResponse&>>>
{
    QByteArray verb("GET");
    FormFields noForm;
    const Exchange exchange =
        co_await ExchangeAsync(std::move(endpoint), std::move(verb), std::move(path), std::move(noForm), false, token);
    co_return Read<TResponse>(exchange, map);
}

template<class TResponse, class Map>
auto ProxmoxApiClientBase::PollAsync(Endpoints::EndpointConfig endpoint, QString path, Map map,
                                     Async::CancellationToken token)
    -> PollTask<std::invoke_result_t<Map&, const TResponse&>>
{
    auto outcome = co_await PollAnsweredAsync<TResponse>(std::move(endpoint), std::move(path), map, token);
    co_return std::move(outcome.first);
}

template<class TResponse, class Map>
auto ProxmoxApiClientBase::PollAnsweredAsync(Endpoints::EndpointConfig endpoint, QString path, Map map,
                                             Async::CancellationToken token)
    -> QCoro::Task<std::pair<Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>, bool>>
{
    const QDateTime polledAt = QDateTime::currentDateTimeUtc();
    QByteArray verb("GET");
    FormFields noForm;
    const Exchange exchange =
        co_await ExchangeAsync(endpoint, std::move(verb), std::move(path), std::move(noForm), false, token);
    co_return std::pair{Decode<TResponse>(endpoint, polledAt, exchange, map), exchange.Answered};
}

template<class TResponse, class Map>
auto ProxmoxApiClientBase::PostForJsonAsync(Endpoints::EndpointConfig endpoint, QString path, Map map,
                                            Async::CancellationToken token, FormFields form)
    -> PollTask<std::invoke_result_t<Map&, const TResponse&>>
{
    const QDateTime polledAt = QDateTime::currentDateTimeUtc();
    QByteArray verb("POST");
    Exchange exchange =
        co_await ExchangeAsync(endpoint, std::move(verb), std::move(path), std::move(form), true, token);
    if (exchange.Outcome) {
        exchange.Outcome->Latency.reset();
    }
    co_return Decode<TResponse>(endpoint, polledAt, exchange, map);
}

} // namespace Tollgard::Core::Proxmox

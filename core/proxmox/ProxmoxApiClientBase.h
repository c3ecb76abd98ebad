#pragma once

#include "core/async/CancellationToken.h"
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
        std::unique_ptr<ProxmoxHttpClient> Client; // none when authentication failed
        std::optional<QString> CsrfToken;          // only with a login ticket
        std::optional<QString> ErrorMessage;       // exactly when there is no client
        bool CertificateMismatch = false;
        std::optional<QString> Ticket; // the login ticket the client carries
        // Why there is no client, when the login said (a refusal, a time-out).
        FailureKind Kind = FailureKind::None;
        // A refusal in the application's own words, for the page.
        std::optional<UserText> Statement;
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

    // The bare login ticket for a console, or why there is none; exactly one
    // of Cookie and Error is present.
    struct PveAuthCookie {
        std::optional<QString> Cookie;
        std::optional<QString> Error;
        FailureKind Kind = FailureKind::None;
        // A refusal in the application's own words (an endpoint that signs
        // in with a token), for the page to word.
        std::optional<UserText> Statement;
    };
    QCoro::Task<PveAuthCookie> GetPveAuthCookieAsync(Endpoints::EndpointConfig endpoint,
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

    QCoro::Task<AuthenticatedClient> CreateAuthenticatedClientAsync(Endpoints::EndpointConfig endpoint,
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
    // One exchange through the whole pipeline up to the status check: either
    // the reply body (Failure empty) or the failed result's state and message.
    struct Exchange {
        QByteArray Body;
        std::optional<std::chrono::milliseconds> Latency;
        std::optional<std::pair<Monitoring::ConnectivityState, QString>> Failure;
        bool Answered = false; // an HTTP reply arrived, whatever its status
        // Why it failed, when it did; None: the state's general kind.
        FailureKind Kind = FailureKind::None;
        // A refusal in the application's own words, for the page.
        std::optional<UserText> Statement;
        // The status of an HTTP error reply.
        std::optional<int> HttpStatus;

        FailureKind KindOrDefault() const
        {
            if (Kind != FailureKind::None || !Failure) {
                return Kind;
            }
            return Failure->first == Monitoring::ConnectivityState::TrustMismatch ? FailureKind::IdentityChanged
                                                                                  : FailureKind::Unreachable;
        }
    };
    QCoro::Task<Exchange> ExchangeAsync(Endpoints::EndpointConfig endpoint, QByteArray method, QString path,
                                        FormFields form, bool write, Async::CancellationToken token);

    // A failed exchange as the one failure: the kind it met, at the stage
    // its state and reply show (a changed certificate, a refused login, an
    // HTTP error reply, else the connection).
    static Failure FailureOf(const Exchange& exchange);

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
auto ProxmoxApiClientBase::Decode(const Endpoints::EndpointConfig& endpoint, const QDateTime& polledAt,
                                  const Exchange& exchange, Map& map)
    -> Monitoring::EndpointPollResult<std::invoke_result_t<Map&, const TResponse&>>
{
    using TDomain = std::invoke_result_t<Map&, const TResponse&>;
    using Result = Monitoring::EndpointPollResult<TDomain>;
    if (exchange.Failure) {
        return Result::Failed(endpoint, polledAt, FailureOf(exchange), exchange.HttpStatus);
    }
    try {
        const std::optional<TResponse> reply = ProxmoxJsonContext::Read<TResponse>(exchange.Body);
        if (!reply) {
            return Result::Failed(endpoint, polledAt,
                                  Failure(FailureKind::ProtocolError, ProxmoxTexts::EmptyReply(),
                                          UserText::Reason("proxmox.reply.empty")));
        }
        return Result::Success(endpoint, map(*reply), polledAt, exchange.Latency);
    } catch (const Async::OperationCanceledError&) {
        throw;
    } catch (const Error& error) {
        // An unreadable reply, or a map that found nothing to map.
        return Result::Failed(endpoint, polledAt, Failure::Of(error));
    }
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
    exchange.Latency.reset();
    co_return Decode<TResponse>(endpoint, polledAt, exchange, map);
}

} // namespace Tollgard::Core::Proxmox

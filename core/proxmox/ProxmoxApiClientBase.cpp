#include "core/proxmox/ProxmoxApiClientBase.h"

#include "core/common/PinMismatchMessage.h"
#include "core/credentials/StoredValueCheck.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/proxmox/ProxmoxDemoData.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QElapsedTimer>

namespace Tollgard::Core::Proxmox {

using Endpoints::AuthMethod;
using Endpoints::EndpointConfig;
using Endpoints::EndpointType;
using Monitoring::ConnectivityState;
using Monitoring::EndpointPollResult;
namespace Demo = ProxmoxDemoData;
using Monitoring::DemoAnswer;

namespace {

QDateTime Now() { return QDateTime::currentDateTimeUtc(); }

bool IsPbs(const EndpointConfig& endpoint) { return endpoint.Type == EndpointType::Pbs; }

} // namespace

ProxmoxApiClientBase::ProxmoxApiClientBase(Tls::ICertificateTrustStore& trustStore,
                                           Credentials::ICredentialStore& credentialStore,
                                           HttpHandlerFactory handlerFactory,
                                           std::shared_ptr<IProxmoxTicketAuthService> ticketService,
                                           std::chrono::milliseconds requestTimeout)
    : m_trustStore(trustStore), m_credentialStore(credentialStore), m_handlerFactory(std::move(handlerFactory)),
      m_requestTimeout(requestTimeout),
      m_ticketService(ticketService
                          ? std::move(ticketService)
                          : std::make_shared<ProxmoxTicketAuthService>(trustStore, credentialStore, m_handlerFactory))
{
}

ProxmoxApiClientBase::~ProxmoxApiClientBase() = default;

QString ProxmoxApiClientBase::NodePath(const QString& node)
{
    return QString(ProxmoxWire::NodesPrefix) + EscapeDataString(node);
}

std::optional<QString> ProxmoxApiClientBase::TaskPath(const QString& upid, const QString& suffix)
{
    // The node that ran the task, which in a cluster need not be the one
    // the endpoint's address belongs to.
    const QStringList fields = upid.split(QLatin1Char(':'));
    if (fields.size() < 2 || fields[0] != UpidMarker) {
        return std::nullopt;
    }
    return NodePath(fields[1]) + QStringLiteral("/tasks/") + EscapeDataString(upid) + suffix;
}

QCoro::Task<Result<ProxmoxApiClientBase::AuthenticatedClient>> ProxmoxApiClientBase::CreateAuthenticatedClientAsync(
    EndpointConfig endpoint, std::optional<QString> pin, Async::CancellationToken token)
{
    // Only stored credentials authenticate; the inline legacy values are never read.
    if (endpoint.Auth.Method == AuthMethod::Identity) {
        const ProxmoxTicketResult ticket = co_await m_ticketService->GetValidTicketAsync(endpoint, token);
        if (!ticket) {
            co_return Fail(ticket.error());
        }
        auto client = ProxmoxHttpClient::Create(endpoint, pin, m_handlerFactory, m_connections);
        client->AddDefaultHeader(QByteArray(ProxmoxWire::CookieHeader.data(), ProxmoxWire::CookieHeader.size()),
                                 AuthCookieValue(AuthCookieName(), ticket->Ticket));
        co_return AuthenticatedClient{std::move(client), ticket->CsrfToken, ticket->Ticket};
    }
    if (endpoint.Auth.Method == AuthMethod::ApiKey && endpoint.Auth.CredentialId) {
        const QList<Credentials::ApiKeyCredential> keys = co_await m_credentialStore.GetApiKeysAsync();
        for (const auto& key : keys) {
            if (key.Id == *endpoint.Auth.CredentialId) {
                // A line break would end the header and start another one.
                if (const auto field = Credentials::FieldWithControlCharacter(key)) {
                    co_return Fail(
                        Failure(FailureKind::InvalidInput, Endpoints::ControlCharacterAtUse(*field, key.Name),
                                Endpoints::ControlCharacterStatement(*field, key.Name), FailureStage::Login));
                }
                auto client = ProxmoxHttpClient::Create(endpoint, pin, m_handlerFactory, m_connections);
                client->AddDefaultHeader(
                    QByteArray(ProxmoxWire::AuthorizationHeader.data(), ProxmoxWire::AuthorizationHeader.size()),
                    (AuthHeaderScheme() + ProxmoxWire::TokenSeparator + key.Token).toUtf8());
                co_return AuthenticatedClient{std::move(client), std::nullopt, std::nullopt};
            }
        }
        co_return Fail(Failure(FailureKind::InvalidInput,
                               UserText::Of("proxmox.apiKeyNotFound", {endpoint.DisplayName}), FailureStage::Login));
    }
    co_return Fail(Failure(FailureKind::InvalidInput, UserText::Of("proxmox.noAuthentication", {endpoint.DisplayName}),
                           FailureStage::Login));
}

QCoro::Task<ProxmoxApiClientBase::Exchange> ProxmoxApiClientBase::ExchangeAsync(EndpointConfig endpoint,
                                                                                QByteArray method, QString path,
                                                                                FormFields form, bool write,
                                                                                Async::CancellationToken token)
{
    const std::optional<QString> pin = co_await m_trustStore.GetFingerprintAsync(endpoint.Id);
    Result<AuthenticatedClient> authenticated = co_await CreateAuthenticatedClientAsync(endpoint, pin, token);
    if (!authenticated) {
        co_return Exchange{Fail(authenticated.error())};
    }
    AuthenticatedClient& auth = *authenticated;

    HeaderList headers;
    if (write && auth.CsrfToken) {
        headers.append(
            {QByteArray(ProxmoxWire::CsrfHeader.data(), ProxmoxWire::CsrfHeader.size()), auth.CsrfToken->toUtf8()});
    }
    const auto mismatch = [&]() -> std::optional<Exchange> {
        if (const auto observed = auth.Client->ObservedMismatch()) {
            const QString pinned = pin.value_or(QString());
            return Exchange{Fail(PinMismatchFailure(pinned, *observed))};
        }
        return std::nullopt;
    };

    Result<HttpResponse> sent;
    try {
        // Qt's transfer time-out only measures silence; the budget covers the
        // connection, the handshake and the whole reply, from when the request
        // gets a connection slot (waiting behind others is not the server's
        // slowness).
        sent = co_await auth.Client->SendAsync(method, path, form, headers, token, m_requestTimeout);
    } catch (const Async::OperationCanceledError&) {
        if (auto refused = mismatch()) {
            co_return *refused;
        }
        if (token.IsCancellationRequested()) {
            throw;
        }
        co_return Exchange{Fail(Failure(FailureKind::TimedOut, ProxmoxTexts::RequestTimedOut(m_requestTimeout)))};
    }
    if (!sent) {
        if (auto refused = mismatch()) {
            co_return *refused;
        }
        co_return Exchange{Fail(sent.error())};
    }
    HttpResponse& response = *sent;
    const auto latency = response.Elapsed;

    if (response.Status < 200 || response.Status > 299) {
        if (response.Status == 401 && auth.Ticket) {
            // The server no longer takes this ticket (restarted, key rotated,
            // user changed): the next request logs in again instead of
            // failing until the ticket's time runs out.
            m_ticketService->InvalidateTicket(endpoint.Id, *auth.Ticket);
        }
        // The server answered, with an error of its own (401: it no longer
        // takes the login).
        const bool refused = response.Status == 401;
        co_return Exchange{
            Fail(Failure(refused ? FailureKind::LoginRefused : FailureKind::HostError,
                         ProxmoxTexts::HttpFailure(response.Status, Truncate(QString::fromUtf8(response.Body))),
                         ProxmoxTexts::HttpFailureReason(response.Status, Truncate(QString::fromUtf8(response.Body))),
                         refused ? FailureStage::Login : FailureStage::Command)),
            true, response.Status};
    }
    co_return Exchange{Reply{std::move(response.Body), latency}, true};
}

PollTask<QString> ProxmoxApiClientBase::PostActionAsync(EndpointConfig endpoint, QString path,
                                                        Async::CancellationToken token, QByteArray method,
                                                        FormFields form)
{
    const QDateTime polledAt = Now();
    QByteArray verb = method.isEmpty() ? QByteArray("POST") : std::move(method);
    const Exchange exchange =
        co_await ExchangeAsync(endpoint, std::move(verb), std::move(path), std::move(form), true, token);
    if (!exchange.Outcome) {
        co_return EndpointPollResult<QString>::Failed(endpoint, polledAt, exchange.Outcome.error(),
                                                      exchange.HttpStatus);
    }
    try {
        const auto reply = ProxmoxJsonContext::Read<ProxmoxUpidResponse>(exchange.Outcome->Body);
        co_return EndpointPollResult<QString>::Success(endpoint, reply ? reply->Data.value_or(QString()) : QString(),
                                                       polledAt, std::nullopt);
    } catch (const FormatError& error) {
        co_return EndpointPollResult<QString>::Failed(endpoint, polledAt, Failure::Of(error));
    }
}

QCoro::Task<Result<QString>> ProxmoxApiClientBase::GetPveAuthCookieAsync(EndpointConfig endpoint,
                                                                         Async::CancellationToken token)
{
    if (endpoint.Auth.Method != AuthMethod::Identity) {
        co_return Fail(
            Failure(FailureKind::InvalidInput, UserText::Of("proxmox.consoleNeedsIdentity"), FailureStage::Login));
    }
    const ProxmoxTicketResult ticket = co_await m_ticketService->GetValidTicketAsync(endpoint, token);
    if (!ticket) {
        co_return Fail(ticket.error());
    }
    co_return ticket->Ticket;
}

QCoro::Task<std::pair<std::optional<QString>, EndpointPollResult<QString>>> ProxmoxApiClientBase::NodeStepAsync(
    const EndpointConfig& endpoint, Async::CancellationToken token)
{
    EndpointPollResult<QString> node = co_await ResolveNodeNameAsync(endpoint, token);
    if (node.State != ConnectivityState::Reachable) {
        co_return std::pair{std::optional<QString>(), std::move(node)};
    }
    if (node.Data.isEmpty()) {
        auto failed =
            EndpointPollResult<QString>::Failed(endpoint, node.PolledAt,
                                                Failure(FailureKind::ProtocolError, ProxmoxTexts::NoNodeName(),
                                                        UserText::Reason("proxmox.reply.noNodeName")));
        co_return std::pair{std::optional<QString>(), std::move(failed)};
    }
    std::optional<QString> name = node.Data;
    co_return std::pair{std::move(name), std::move(node)};
}

// ---- Shared reads ----

PollTask<ProxmoxNodeStatus> ProxmoxApiClientBase::GetNodeStatusAsync(EndpointConfig endpoint,
                                                                     Async::CancellationToken token)
{
    using Result = EndpointPollResult<ProxmoxNodeStatus>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, IsPbs(endpoint) ? Demo::PbsNodeStatus() : Demo::ProxmoxVeNodeStatus(),
                             std::chrono::milliseconds(25));
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    // Maps given to the pipeline capture nothing: g++ 12 copies a closure
    // passed to a coroutine bitwise, which breaks captured Qt values.
    const auto requireData = [](const ProxmoxStatusResponse& status) {
        if (!status.Data) {
            throw MissingDataError(FailureKind::ProtocolError, ProxmoxTexts::NoNodeStatus(),
                                   UserText::Reason("proxmox.reply.noNodeStatus"));
        }
        return status;
    };
    QString path = NodePath(*node) + QStringLiteral("/status");
    const auto reply = co_await PollAsync<ProxmoxStatusResponse>(endpoint, std::move(path), requireData, token);
    if (reply.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(reply);
    }
    co_return Result::Success(endpoint, MapNodeStatus(*node, reply.Data), reply.PolledAt, reply.Latency);
}

PollTask<QList<BackupTaskSummary>> ProxmoxApiClientBase::GetRecentBackupTasksAsync(EndpointConfig endpoint,
                                                                                   int32_t limit,
                                                                                   Async::CancellationToken token)
{
    using Result = EndpointPollResult<QList<BackupTaskSummary>>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, IsPbs(endpoint) ? Demo::PbsBackupTasks() : Demo::ProxmoxVeBackupTasks());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    QString path = NodePath(*node) + QStringLiteral("/tasks?typefilter=") + EscapeDataString(BackupTaskTypeFilter()) +
                   QStringLiteral("&limit=") + QString::number(limit);
    co_return co_await PollAsync<ProxmoxTasksResponse>(endpoint, std::move(path), &MapBackupTasks, token);
}

PollTask<QList<BackupTaskSummary>> ProxmoxApiClientBase::GetRecentTasksAsync(EndpointConfig endpoint, int32_t limit,
                                                                             Async::CancellationToken token)
{
    using Result = EndpointPollResult<QList<BackupTaskSummary>>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, IsPbs(endpoint) ? Demo::PbsRecentTasks() : Demo::ProxmoxVeRecentTasks());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    QString path = NodePath(*node) + QStringLiteral("/tasks?limit=") + QString::number(limit);
    if (!IsPbs(endpoint)) {
        // Proxmox VE lists only ended tasks unless asked for all: a task an
        // action started would show only once it is over.
        path += QStringLiteral("&source=all");
    }
    co_return co_await PollAsync<ProxmoxTasksResponse>(endpoint, std::move(path), &MapBackupTasks, token);
}

PollTask<QString> ProxmoxApiClientBase::GetTaskLogAsync(EndpointConfig endpoint, QString upid,
                                                        Async::CancellationToken token)
{
    using Result = EndpointPollResult<QString>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, ProxmoxDemoData::TaskLog(upid));
    }
    // Limit 0 asks both servers for the whole log.
    std::optional<QString> path = TaskPath(upid, QStringLiteral("/log?limit=0"));
    if (!path) {
        co_return Result::Failed(endpoint, Now(), Failure(FailureKind::InvalidInput, UserText::Of("proxmox.notAUpid")));
    }
    co_return co_await PollAsync<ProxmoxTaskLogResponse>(endpoint, std::move(*path), &JoinTaskLog, token);
}

PollTask<QString> ProxmoxApiClientBase::GetVersionAsync(EndpointConfig endpoint, Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::PbsVersion());
    }
    const auto versionText = [](const ProxmoxVersionResponse& reply) {
        // None reported: empty, for the page to show as a missing value.
        if (!reply.Data) {
            return QString();
        }
        return reply.Data->Version.value_or(QString()) + NeverFailedMarker + reply.Data->Release.value_or(QString());
    };
    QString path(ProxmoxWire::VersionPath);
    co_return co_await PollAsync<ProxmoxVersionResponse>(endpoint, std::move(path), versionText, token);
}

PollTask<QList<ProxmoxDiskSummary>> ProxmoxApiClientBase::GetDisksAsync(EndpointConfig endpoint,
                                                                        Async::CancellationToken token)
{
    using Result = EndpointPollResult<QList<ProxmoxDiskSummary>>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, IsPbs(endpoint) ? Demo::PbsDisks() : Demo::ProxmoxVeDisks());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    // Without it neither server lists a disk's partitions.
    QString path = NodePath(*node) + QStringLiteral("/disks/list?include-partitions=1");
    co_return co_await PollAsync<ProxmoxDisksResponse>(endpoint, std::move(path), &MapDisks, token);
}

PollTask<ProxmoxDiskSmartInfo> ProxmoxApiClientBase::GetDiskSmartAsync(EndpointConfig endpoint, QString devicePath,
                                                                       Async::CancellationToken token)
{
    using Result = EndpointPollResult<ProxmoxDiskSmartInfo>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::ProxmoxDiskSmart());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    // The Backup Server names a disk by its bare device name.
    QString disk = devicePath;
    if (IsPbs(endpoint) && disk.startsWith(ProxmoxWire::DeviceDirectory)) {
        disk = disk.mid(ProxmoxWire::DeviceDirectory.size());
    }
    QString path = NodePath(*node) + QStringLiteral("/disks/smart?disk=") + EscapeDataString(disk);
    co_return co_await PollAsync<ProxmoxDiskSmartResponse>(endpoint, std::move(path), &MapSmart, token);
}

} // namespace Tollgard::Core::Proxmox

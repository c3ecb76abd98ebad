#include "core/proxmox/ProxmoxTicketAuthService.h"

#include "core/common/PinMismatchMessage.h"
#include "core/credentials/StoredValueCheck.h"
#include "core/proxmox/ProxmoxJsonContext.h"
#include "core/proxmox/ProxmoxLog.h"
#include "core/proxmox/ProxmoxTexts.h"

namespace Tollgard::Core::Proxmox {

using Endpoints::AuthMethod;

ProxmoxTicketAuthService::ProxmoxTicketAuthService(Tls::ICertificateTrustStore& trustStore,
                                                   Credentials::ICredentialStore& credentialStore,
                                                   HttpHandlerFactory handlerFactory, Clock clock,
                                                   std::chrono::milliseconds loginTimeout)
    : m_trustStore(trustStore), m_credentialStore(credentialStore), m_handlerFactory(std::move(handlerFactory)),
      m_clock(std::move(clock)), m_loginTimeout(loginTimeout)
{
}

QDateTime ProxmoxTicketAuthService::Now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

std::optional<ProxmoxTicketAuthService::CachedTicket> ProxmoxTicketAuthService::Lookup(const QUuid& endpointId,
                                                                                       const QDateTime& now) const
{
    std::lock_guard guard(m_cacheMutex);
    const auto found = m_cache.constFind(endpointId);
    if (found == m_cache.cend() || !(now < found->ExpiresAt)) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<ProxmoxTicketResult> ProxmoxTicketAuthService::GetValidTicketAsync(Endpoints::EndpointConfig endpoint,
                                                                               Async::CancellationToken token)
{
    auto held = co_await m_loginLock.LockAsync(token);

    if (auto cached = Lookup(endpoint.Id, Now())) {
        co_return ProxmoxTicketResult::Ok(cached->Ticket, cached->CsrfToken);
    }
    if (endpoint.Auth.Method != AuthMethod::Identity || !endpoint.Auth.CredentialId) {
        co_return ProxmoxTicketResult::Failed(UserText::Of("proxmox.notIdentityEndpoint", {endpoint.DisplayName}),
                                              FailureKind::InvalidInput);
    }
    const QList<Credentials::IdentityCredential> identities = co_await m_credentialStore.GetIdentitiesAsync();
    for (const auto& identity : identities) {
        if (identity.Id == *endpoint.Auth.CredentialId) {
            // Stored before such values were refused where they come in: a
            // line break would reach the login form, a NUL would cut the
            // password short on the host.
            if (const auto field = Credentials::FieldWithControlCharacter(identity)) {
                ProxmoxTicketResult refused = ProxmoxTicketResult::Failed(
                    Endpoints::ControlCharacterAtUse(*field, identity.Name), FailureKind::InvalidInput);
                refused.Statement = Endpoints::ControlCharacterStatement(*field, identity.Name);
                co_return refused;
            }
            co_return co_await LoginAsync(endpoint, identity, token);
        }
    }
    co_return ProxmoxTicketResult::Failed(UserText::Of("endpoint.identityNotFound", {endpoint.DisplayName}),
                                          FailureKind::InvalidInput);
}

QCoro::Task<ProxmoxTicketResult> ProxmoxTicketAuthService::LoginAsync(Endpoints::EndpointConfig endpoint,
                                                                      Credentials::IdentityCredential identity,
                                                                      Async::CancellationToken token)
{
    const std::optional<QString> pin = co_await m_trustStore.GetFingerprintAsync(endpoint.Id);
    const auto client = ProxmoxHttpClient::Create(endpoint, pin, m_handlerFactory, m_connections);

    qCDebug(proxmoxLog).noquote()
        << QStringLiteral("Signing in to \"%1\" as %2").arg(endpoint.DisplayName, identity.Username);
    HttpResponse response;
    try {
        // Exactly as stored: a realm the user typed stays, none is added.
        const FormFields form{{QStringLiteral("username"), identity.Username},
                              {QStringLiteral("password"), identity.Password}};
        QByteArray verb("POST");
        QString path(ProxmoxWire::TicketPath);
        HeaderList noHeaders;
        response = co_await client->SendAsync(std::move(verb), std::move(path), form, std::move(noHeaders), token,
                                              m_loginTimeout);
    } catch (const Async::OperationCanceledError&) {
        if (const auto observed = client->ObservedMismatch()) {
            co_return ProxmoxTicketResult::CertMismatch(PinMismatchMessage(pin.value_or(QString()), *observed),
                                                        PinMismatchStatement(pin.value_or(QString()), *observed));
        }
        if (token.IsCancellationRequested()) {
            throw;
        }
        co_return ProxmoxTicketResult::Failed(ProxmoxTexts::LoginTimedOut(m_loginTimeout), FailureKind::TimedOut);
    } catch (const HttpTransportError& error) {
        if (const auto observed = client->ObservedMismatch()) {
            co_return ProxmoxTicketResult::CertMismatch(PinMismatchMessage(pin.value_or(QString()), *observed),
                                                        PinMismatchStatement(pin.value_or(QString()), *observed));
        }
        ProxmoxTicketResult failed = ProxmoxTicketResult::Failed(error.Message(), error.Kind());
        failed.Statement = error.Statement();
        co_return failed;
    }

    if (response.Status < 200 || response.Status > 299) {
        qCInfo(proxmoxLog).noquote() << QStringLiteral("The login to \"%1\" was refused with HTTP %2")
                                            .arg(endpoint.DisplayName)
                                            .arg(response.Status);
        // The whole body: a login failure is rare and its reason matters.
        ProxmoxTicketResult refused =
            ProxmoxTicketResult::Failed(ProxmoxTexts::HttpFailure(response.Status, QString::fromUtf8(response.Body)),
                                        response.Status == 401 ? FailureKind::LoginRefused : FailureKind::HostError);
        refused.Statement = ProxmoxTexts::HttpFailureReason(response.Status, QString::fromUtf8(response.Body));
        co_return refused;
    }
    std::optional<ProxmoxTicketResponse> reply;
    try {
        reply = ProxmoxJsonContext::Read<ProxmoxTicketResponse>(response.Body);
    } catch (const FormatError& error) {
        ProxmoxTicketResult unreadable = ProxmoxTicketResult::Failed(error.Message(), error.Kind());
        unreadable.Statement = error.Statement();
        co_return unreadable;
    }
    const std::optional<ProxmoxTicketRaw> data = reply ? reply->Data : std::nullopt;
    if (!data || !data->Ticket || data->Ticket->isEmpty() || !data->CsrfPreventionToken ||
        data->CsrfPreventionToken->isEmpty()) {
        ProxmoxTicketResult unusable =
            ProxmoxTicketResult::Failed(ProxmoxTexts::NoUsableTicket(), FailureKind::ProtocolError);
        unusable.Statement = UserText::Reason("proxmox.reply.noUsableTicket");
        co_return unusable;
    }
    {
        std::lock_guard guard(m_cacheMutex);
        m_cache.insert(
            endpoint.Id,
            CachedTicket{*data->Ticket, *data->CsrfPreventionToken,
                         Now().addSecs(std::chrono::duration_cast<std::chrono::seconds>(TicketLifetime).count())});
    }
    qCDebug(proxmoxLog).noquote() << QStringLiteral("Signed in to \"%1\"").arg(endpoint.DisplayName);
    co_return ProxmoxTicketResult::Ok(*data->Ticket, *data->CsrfPreventionToken);
}

void ProxmoxTicketAuthService::Invalidate(QUuid endpointId)
{
    std::lock_guard guard(m_cacheMutex);
    m_cache.remove(endpointId);
}

void ProxmoxTicketAuthService::InvalidateTicket(QUuid endpointId, const QString& ticket)
{
    std::lock_guard guard(m_cacheMutex);
    const auto found = m_cache.constFind(endpointId);
    if (found != m_cache.cend() && found->Ticket == ticket) {
        m_cache.erase(found);
    }
}

} // namespace Tollgard::Core::Proxmox

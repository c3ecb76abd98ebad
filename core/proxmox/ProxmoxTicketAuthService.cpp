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
        co_return ProxmoxTicket{cached->Ticket, cached->CsrfToken};
    }
    if (endpoint.Auth.Method != AuthMethod::Identity || !endpoint.Auth.CredentialId) {
        co_return Fail(Failure(FailureKind::InvalidInput,
                               UserText::Of("proxmox.notIdentityEndpoint", {endpoint.DisplayName}),
                               FailureStage::Login));
    }
    const QList<Credentials::IdentityCredential> identities = co_await m_credentialStore.GetIdentitiesAsync();
    for (const auto& identity : identities) {
        if (identity.Id == *endpoint.Auth.CredentialId) {
            // Stored before such values were refused where they come in: a
            // line break would reach the login form, a NUL would cut the
            // password short on the host.
            if (const auto field = Credentials::FieldWithControlCharacter(identity)) {
                co_return Fail(
                    Failure(FailureKind::InvalidInput, Endpoints::ControlCharacterAtUse(*field, identity.Name),
                            Endpoints::ControlCharacterStatement(*field, identity.Name), FailureStage::Login));
            }
            co_return co_await LoginAsync(endpoint, identity, token);
        }
    }
    co_return Fail(Failure(FailureKind::InvalidInput, UserText::Of("endpoint.identityNotFound", {endpoint.DisplayName}),
                           FailureStage::Login));
}

QCoro::Task<ProxmoxTicketResult> ProxmoxTicketAuthService::LoginAsync(Endpoints::EndpointConfig endpoint,
                                                                      Credentials::IdentityCredential identity,
                                                                      Async::CancellationToken token)
{
    const std::optional<QString> pin = co_await m_trustStore.GetFingerprintAsync(endpoint.Id);
    const auto client = ProxmoxHttpClient::Create(endpoint, pin, m_handlerFactory, m_connections);

    qCDebug(proxmoxLog).noquote()
        << QStringLiteral("Signing in to \"%1\" as %2").arg(endpoint.DisplayName, identity.Username);
    Result<HttpResponse> sent;
    try {
        // Exactly as stored: a realm the user typed stays, none is added.
        const FormFields form{{QStringLiteral("username"), identity.Username},
                              {QStringLiteral("password"), identity.Password}};
        QByteArray verb("POST");
        QString path(ProxmoxWire::TicketPath);
        HeaderList noHeaders;
        sent = co_await client->SendAsync(std::move(verb), std::move(path), form, std::move(noHeaders), token,
                                          m_loginTimeout);
    } catch (const Async::OperationCanceledError&) {
        if (const auto observed = client->ObservedMismatch()) {
            co_return Fail(PinMismatchFailure(pin.value_or(QString()), *observed));
        }
        if (token.IsCancellationRequested()) {
            throw;
        }
        co_return Fail(Failure(FailureKind::TimedOut, ProxmoxTexts::LoginTimedOut(m_loginTimeout), std::nullopt,
                               FailureStage::Login));
    }
    if (!sent) {
        if (const auto observed = client->ObservedMismatch()) {
            co_return Fail(PinMismatchFailure(pin.value_or(QString()), *observed));
        }
        co_return Fail(sent.error());
    }
    const HttpResponse& response = *sent;

    if (response.Status < 200 || response.Status > 299) {
        qCInfo(proxmoxLog).noquote() << QStringLiteral("The login to \"%1\" was refused with HTTP %2")
                                            .arg(endpoint.DisplayName)
                                            .arg(response.Status);
        // The whole body: a login failure is rare and its reason matters.
        co_return Fail(Failure(response.Status == 401 ? FailureKind::LoginRefused : FailureKind::HostError,
                               ProxmoxTexts::HttpFailure(response.Status, QString::fromUtf8(response.Body)),
                               ProxmoxTexts::HttpFailureReason(response.Status, QString::fromUtf8(response.Body)),
                               FailureStage::Login));
    }
    std::optional<ProxmoxTicketResponse> reply;
    try {
        reply = ProxmoxJsonContext::Read<ProxmoxTicketResponse>(response.Body);
    } catch (const FormatError& error) {
        co_return Fail(Failure::Of(error, FailureStage::Login));
    }
    const std::optional<ProxmoxTicketRaw> data = reply ? reply->Data : std::nullopt;
    if (!data || !data->Ticket || data->Ticket->isEmpty() || !data->CsrfPreventionToken ||
        data->CsrfPreventionToken->isEmpty()) {
        co_return Fail(Failure(FailureKind::ProtocolError, ProxmoxTexts::NoUsableTicket(),
                               UserText::Reason("proxmox.reply.noUsableTicket"), FailureStage::Login));
    }
    {
        std::lock_guard guard(m_cacheMutex);
        m_cache.insert(
            endpoint.Id,
            CachedTicket{*data->Ticket, *data->CsrfPreventionToken,
                         Now().addSecs(std::chrono::duration_cast<std::chrono::seconds>(TicketLifetime).count())});
    }
    qCDebug(proxmoxLog).noquote() << QStringLiteral("Signed in to \"%1\"").arg(endpoint.DisplayName);
    co_return ProxmoxTicket{*data->Ticket, *data->CsrfPreventionToken};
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

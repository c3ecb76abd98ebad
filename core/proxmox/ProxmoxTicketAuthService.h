#pragma once

#include "core/async/AsyncLock.h"
#include "core/common/Result.h"
#include "core/async/CancellationToken.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxHttpClient.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace Tollgard::Core::Proxmox {

// A login ticket and the CSRF token that goes with it.
struct ProxmoxTicket {
    QString Ticket;
    QString CsrfToken;

    bool operator==(const ProxmoxTicket&) const = default;
};

// The outcome of one ticket request: the ticket, or why there is none (a
// changed certificate is IdentityChanged at the Identity stage).
using ProxmoxTicketResult = Result<ProxmoxTicket>;

class IProxmoxTicketAuthService {
public:
    virtual ~IProxmoxTicketAuthService() = default;

    // The endpoint's cached login ticket while it is valid, else a new login
    // with the endpoint's stored identity. Raises on a store that cannot be
    // read, an endpoint URL that is not absolute, and the caller's cancel.
    virtual QCoro::Task<ProxmoxTicketResult> GetValidTicketAsync(Endpoints::EndpointConfig endpoint,
                                                                 Async::CancellationToken token) = 0;
    // Forgets the endpoint's cached ticket; never waits.
    virtual void Invalidate(QUuid endpointId) = 0;
    // Forgets the endpoint's cached ticket only while it is still this one:
    // a server that refused it must not cost the ticket a newer login got.
    virtual void InvalidateTicket(QUuid endpointId, const QString& ticket) = 0;
};

// Logs in to Proxmox VE and Backup Server ticket resources and keeps each
// endpoint's ticket and CSRF token for 105 minutes. One login lock serves all
// endpoints and is held from the cache lookup to the end of a login, so two
// requests for one endpoint cause one login.
class ProxmoxTicketAuthService : public IProxmoxTicketAuthService {
public:
    static constexpr std::chrono::minutes TicketLifetime{105};
    static constexpr std::chrono::milliseconds LoginTimeout{10000};

    using Clock = std::function<QDateTime()>;

    ProxmoxTicketAuthService(Tls::ICertificateTrustStore& trustStore, Credentials::ICredentialStore& credentialStore,
                             HttpHandlerFactory handlerFactory = {}, Clock clock = {},
                             std::chrono::milliseconds loginTimeout = LoginTimeout);

    QCoro::Task<ProxmoxTicketResult> GetValidTicketAsync(Endpoints::EndpointConfig endpoint,
                                                         Async::CancellationToken token) override;
    void Invalidate(QUuid endpointId) override;
    void InvalidateTicket(QUuid endpointId, const QString& ticket) override;

private:
    struct CachedTicket {
        QString Ticket;
        QString CsrfToken;
        QDateTime ExpiresAt;
    };

    QCoro::Task<ProxmoxTicketResult> LoginAsync(Endpoints::EndpointConfig endpoint,
                                                Credentials::IdentityCredential identity,
                                                Async::CancellationToken token);
    std::optional<CachedTicket> Lookup(const QUuid& endpointId, const QDateTime& now) const;
    QDateTime Now() const;

    Tls::ICertificateTrustStore& m_trustStore;
    Credentials::ICredentialStore& m_credentialStore;
    HttpHandlerFactory m_handlerFactory;
    Http::PinnedConnectionPool m_connections;
    Clock m_clock;
    std::chrono::milliseconds m_loginTimeout;
    // Guards the map alone, so Invalidate never waits for a login.
    mutable std::mutex m_cacheMutex;
    QHash<QUuid, CachedTicket> m_cache;
    Async::AsyncLock m_loginLock;
};

} // namespace Tollgard::Core::Proxmox

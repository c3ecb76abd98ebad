#pragma once

#include "core/async/CancellationToken.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/esxi/EsxiConsoleRecords.h"
#include "core/tls/CertificateProbeService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>

namespace Tollgard::Core::Credentials {
class ICredentialStore;
}
namespace Tollgard::Core::Tls {
class ICertificateTrustStore;
}

namespace Tollgard::Core::Esxi {

class IEsxiConsoleTicketService {
public:
    virtual ~IEsxiConsoleTicketService() = default;

    // The certificate the host presents on its HTTPS API, whatever it is, so
    // the user can confirm it before the first console. Failures and
    // cancellation are results.
    virtual QCoro::Task<Tls::TlsProbeResult> ProbeCertificateAsync(QString host, Async::CancellationToken token) = 0;
    // Logs in to the host's web-services API with the endpoint's identity,
    // finds the machine by its display name and asks for a WebMKS ticket.
    // Failures, cancellation included, are results; a failing store raises.
    virtual QCoro::Task<EsxiWebMksTicketResult> AcquireWebMksTicketAsync(Endpoints::EndpointConfig endpoint,
                                                                         std::int32_t vmId, QString vmName,
                                                                         Async::CancellationToken token) = 0;
};

// vSphere Web Services (SOAP 1.1 over HTTPS at /sdk). Every call has its own
// network manager, cookie jar (the login session) and certificate pin, and
// logs out before it returns whenever its login succeeded, so a failed
// attempt leaves no session behind on the host.
class EsxiConsoleTicketService : public IEsxiConsoleTicketService {
public:
    static constexpr std::chrono::milliseconds SoapTimeout{10'000};
    static constexpr std::int32_t DefaultApiPort = 443;

    // The API is always on the host's HTTPS port; a port written in the
    // endpoint's address is the SSH port, not the API's. apiPort exists for
    // tests, which cannot listen on 443.
    EsxiConsoleTicketService(Credentials::ICredentialStore& credentials, Tls::ICertificateTrustStore& trust,
                             std::int32_t apiPort = DefaultApiPort);

    QCoro::Task<Tls::TlsProbeResult> ProbeCertificateAsync(QString host, Async::CancellationToken token) override;
    QCoro::Task<EsxiWebMksTicketResult> AcquireWebMksTicketAsync(Endpoints::EndpointConfig endpoint, std::int32_t vmId,
                                                                 QString vmName,
                                                                 Async::CancellationToken token) override;

private:
    Credentials::ICredentialStore& m_credentials;
    Tls::ICertificateTrustStore& m_trust;
    std::int32_t m_apiPort;
};

} // namespace Tollgard::Core::Esxi

#pragma once

#include "core/async/CancellationToken.h"
#include "core/tls/CertificateProbeService.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::App::Pages {

// What the dashboard needs of an RDP host: the certificate it presents, as
// the reachability test of an RDP-only endpoint. Failures (the time-out
// among them) are results.
class IRdpCertificateProbeService {
public:
    virtual ~IRdpCertificateProbeService() = default;
    virtual QCoro::Task<Core::Tls::TlsProbeResult> ProbeAsync(QString host, int32_t port,
                                                              Core::Async::CancellationToken token = {},
                                                              std::optional<QString> preconnectionBlob = std::nullopt) = 0;
};

// Stands in until the RDP layer's own probe is wired: a TLS handshake straight
// on the port (no RDP negotiation before it), any certificate accepted,
// bounded by the certificate probe's eight seconds. Hosts that insist on the
// RDP connection request first report a failure here.
class TlsRdpCertificateProbe final : public IRdpCertificateProbeService {
public:
    QCoro::Task<Core::Tls::TlsProbeResult> ProbeAsync(QString host, int32_t port, Core::Async::CancellationToken token = {},
                                                      std::optional<QString> preconnectionBlob = std::nullopt) override;

private:
    Core::Tls::CertificateProbeService m_probe{QString()};
};

} // namespace Tollgard::App::Pages

#pragma once

#include "core/async/CancellationToken.h"
#include "core/rdp/RdpConnection.h"
#include "core/tls/CertificateProbeService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::Core::Rdp {

class IRdpCertificateProbeService {
public:
    virtual ~IRdpCertificateProbeService() = default;
    // The fingerprint of the certificate an RDP server (or, with a
    // preconnection blob, a Hyper-V console listener) presents, whatever it
    // is. Network failures, the 8-second bound and cancellation are results.
    virtual QCoro::Task<Tls::TlsProbeResult> ProbeAsync(QString host, int32_t port, Async::CancellationToken token,
                                                        std::optional<QString> preconnectionBlob = std::nullopt) = 0;
};

// Opens the connection the way the bridge does (preconnection PDU, or the
// X.224 request and confirm), completes the TLS handshake and stops there: it
// never authenticates and sends no RDP data beyond the start-up. Also the
// reachability poll of Windows hosts reached by RDP only.
class RdpCertificateProbeService : public IRdpCertificateProbeService {
public:
    // Bounds the whole probe, name resolution included.
    static constexpr std::chrono::milliseconds ProbeTimeout{8000};

    // One line per step goes to the log (the area's log category by default).
    explicit RdpCertificateProbeService(std::shared_ptr<IRdpConnectionFactory> factory,
                                        std::function<void(const QString&)> log = {});

    QCoro::Task<Tls::TlsProbeResult> ProbeAsync(QString host, int32_t port, Async::CancellationToken token,
                                                std::optional<QString> preconnectionBlob = std::nullopt) override;

    // The 19-byte X.224 Connection Request the probe sends: no cookie, and
    // TLS and CredSSP offered, so that servers requiring network-level
    // authentication answer too.
    static QByteArray X224ConnectionRequest();

private:
    std::shared_ptr<IRdpConnectionFactory> m_factory;
    std::function<void(const QString&)> m_log;
};

// Reads one TPKT frame (RFC 1006): the 4-byte header, whose big-endian length
// counts the header, then the rest. A length below 4 raises IoError naming it;
// the stream ending early EndOfStreamError.
QCoro::Task<QByteArray> ReadTpktFrameAsync(RdpStream& stream, Async::CancellationToken token);

} // namespace Tollgard::Core::Rdp

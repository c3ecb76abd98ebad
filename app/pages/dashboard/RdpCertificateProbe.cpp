#include "app/pages/dashboard/RdpCertificateProbe.h"

#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages {

QCoro::Task<Core::Tls::TlsProbeResult> TlsRdpCertificateProbe::ProbeAsync(QString host, int32_t port,
                                                                          Core::Async::CancellationToken token,
                                                                          std::optional<QString>)
{
    const QString baseUrl = QStringLiteral("https://%1/").arg(Core::Ssh::SshUrlParser::FormatHostPort(host, port));
    auto result = co_await m_probe.ProbeAsync(baseUrl, token);
    co_return result;
}

} // namespace Tollgard::App::Pages

// The Proxmox client side of bench/proxmox-client.sh:
//   bench_proxmox_client status URL PIN TOKEN COUNT
//     node status reads (node list + status, each a new TLS connection) with
//     the API token; prints the mean milliseconds per read.
//   bench_proxmox_client vnc URL PIN TICKET CONSOLE_TICKET BYTES
//     receives BYTES through the VNC console session; prints MB/s.

#include "core/async/WaitFor.h"
#include "core/proxmox/ProxmoxConsoleSession.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "tests/support/TestStores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace Tollgard::Core;

namespace {

int Status(const QString& url, const QString& pin, const QString& token, int count)
{
    Tollgard::Tests::TestStores stores;
    stores.Storage->SetResumeThroughEventLoop(false);
    const QUuid keyId = QUuid::createUuid();
    stores.AddApiKey({keyId, QStringLiteral("bench"), token});
    Endpoints::EndpointAuth auth;
    auth.Method = Endpoints::AuthMethod::ApiKey;
    auth.CredentialId = keyId;
    const auto endpoint = Endpoints::EndpointConfig::Create(Endpoints::EndpointType::ProxmoxVe,
                                                            QStringLiteral("bench"), url, auth);
    stores.SetCertificatePin(endpoint.Id, pin);
    Proxmox::ProxmoxVeService service(stores.Trust, stores.Credentials);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const auto result = Async::WaitFor(service.GetNodeStatusAsync(endpoint));
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "read failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
            return 1;
        }
    }
    std::printf("%.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6 / count);
    return 0;
}

int Vnc(const QString& url, const QString& pin, const QString& ticket, const QString& consoleTicket, qint64 bytes)
{
    Proxmox::InteractiveVncSession session;
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(&session, &Proxmox::ProxmoxConsoleSession::DataReceived, &loop,
                     [&](const QByteArray& message) {
                         received += message.size();
                         if (received >= bytes) {
                             loop.quit();
                         }
                     });
    QObject::connect(&session, &Proxmox::ProxmoxConsoleSession::Closed, &loop, [&] { loop.quit(); });
    QElapsedTimer timer;
    timer.start();
    const auto connected = Async::WaitFor(
        session.ConnectAsync(url, Proxmox::ProxmoxVncTicket{QStringLiteral("pve1"), 100, 5900, consoleTicket, ticket}, pin));
    if (!connected.Success) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(connected.ErrorMessage.value_or(QString())));
        return 1;
    }
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (received < bytes) {
        std::fprintf(stderr, "stream ended after %lld bytes\n", static_cast<long long>(received));
        return 1;
    }
    std::printf("%.1f\n", static_cast<double>(received) / 1e6 / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("status")) {
        return Status(args[2], args[3], args[4], args[5].toInt());
    }
    if (args.size() == 7 && args[1] == QLatin1String("vnc")) {
        return Vnc(args[2], args[3], args[4], args[5], args[6].toLongLong());
    }
    std::fprintf(stderr, "usage: see the comment at the top of bench/proxmox_client.cpp\n");
    return 2;
}

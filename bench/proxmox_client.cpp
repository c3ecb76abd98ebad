// The Proxmox client side of bench/proxmox-client.sh:
//   bench_proxmox_client status URL PIN TOKEN COUNT
//     node status reads (the node's name from the cluster status, then its
//     status) one after the other with the API token; prints the mean
//     milliseconds per read, in-process (the script times the whole process).
//   bench_proxmox_client concurrent URL PIN TOKEN COUNT
//     COUNT node status reads started at once (they share one look at the
//     cluster status); prints wall milliseconds, failed reads, peak threads
//     and peak resident megabytes.
//   bench_proxmox_client vnc URL PIN TICKET CONSOLE_TICKET BYTES
//     receives BYTES through the VNC console session; prints MB/s.

#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/proxmox/ProxmoxConsoleSession.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "tests/support/TestStores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Tollgard::Core;

namespace {

// Peak threads and resident memory of this process, sampled while work runs.
// A sample is one read of a short file into a buffer on the stack: what the
// sampling costs counts against the reads it watches.
class ProcessPeaks {
public:
    ProcessPeaks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Sample(); });
        m_timer.start(5);
    }
    void Sample() { m_threads = std::max(m_threads, Read("/proc/self/status", "Threads:")); }
    long Threads() const { return m_threads; }
    static long PeakResidentKb() { return Read("/proc/self/status", "VmHWM:"); }

private:
    static long Read(const char* path, const char* key)
    {
        const int file = ::open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return 0;
        }
        char text[4096];
        const ssize_t size = ::read(file, text, sizeof text - 1);
        ::close(file);
        if (size <= 0) {
            return 0;
        }
        text[size] = '\0';
        const char* found = std::strstr(text, key);
        return found ? std::strtol(found + std::strlen(key), nullptr, 10) : 0;
    }
    QTimer m_timer;
    long m_threads = 0;
};

struct Bench {
    Tollgard::Tests::TestStores stores;
    Endpoints::EndpointConfig endpoint;
    std::unique_ptr<Proxmox::ProxmoxVeService> service;

    Bench(const QString& url, const QString& pin, const QString& token)
    {
        stores.Storage->SetResumeThroughEventLoop(false);
        const QUuid keyId = QUuid::createUuid();
        stores.AddApiKey({keyId, QStringLiteral("bench"), token});
        Endpoints::EndpointAuth auth;
        auth.Method = Endpoints::AuthMethod::ApiKey;
        auth.CredentialId = keyId;
        endpoint =
            Endpoints::EndpointConfig::Create(Endpoints::EndpointType::ProxmoxVe, QStringLiteral("bench"), url, auth);
        stores.SetCertificatePin(endpoint.Id, pin);
        service = std::make_unique<Proxmox::ProxmoxVeService>(stores.Trust, stores.Credentials);
    }
};

// One read after the other; prints the mean milliseconds per read.
int Status(const QString& url, const QString& pin, const QString& token, int count)
{
    Bench bench(url, pin, token);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const auto result =
            Async::WaitFor(bench.service->GetNodeStatusAsync(bench.endpoint, Async::CancellationToken::None()));
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "read failed: %s\n",
                         qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
            return 1;
        }
    }
    std::printf("%.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6 / count);
    return 0;
}

// Every read started at once; prints wall milliseconds, failures, peak
// threads and peak resident megabytes.
int Concurrent(const QString& url, const QString& pin, const QString& token, int count)
{
    Bench bench(url, pin, token);
    ProcessPeaks peaks;
    QElapsedTimer timer;
    timer.start();
    std::vector<Proxmox::PollTask<Proxmox::ProxmoxNodeStatus>> reads;
    reads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        reads.push_back(bench.service->GetNodeStatusAsync(bench.endpoint, Async::CancellationToken::None()));
    }
    const auto results = Async::WaitFor(Async::WhenAll(std::move(reads)));
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    peaks.Sample();
    int failures = 0;
    for (const auto& result : results) {
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            if (failures == 0) {
                std::fprintf(stderr, "first failure: %s\n",
                             qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
            }
            ++failures;
        }
    }
    std::printf("%.0f %d %ld %.1f\n", wall, failures, peaks.Threads(),
                static_cast<double>(ProcessPeaks::PeakResidentKb()) / 1024.0);
    return 0;
}

int Vnc(const QString& url, const QString& pin, const QString& ticket, const QString& consoleTicket, qint64 bytes)
{
    Proxmox::InteractiveVncSession session;
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(&session, &Proxmox::ProxmoxConsoleSession::dataReceived, &loop, [&](const QByteArray& message) {
        received += message.size();
        if (received >= bytes) {
            loop.quit();
        }
    });
    QObject::connect(&session, &Proxmox::ProxmoxConsoleSession::stateChanged, &loop,
                     [&](Tollgard::Core::Console::ConsoleSession::State state) {
                         if (state == Tollgard::Core::Console::ConsoleSession::State::Closed) {
                             loop.quit();
                         }
                     });
    QElapsedTimer timer;
    timer.start();
    const auto connected = Async::WaitFor(
        session.ConnectAsync(url, Proxmox::ProxmoxVncTicket{QStringLiteral("pve1"), 100, 5900, consoleTicket, ticket},
                             pin, Async::CancellationToken::None()));
    if (!connected) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(connected.error().Message));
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
    if (args.size() == 6 && args[1] == QLatin1String("concurrent")) {
        return Concurrent(args[2], args[3], args[4], args[5].toInt());
    }
    if (args.size() == 7 && args[1] == QLatin1String("vnc")) {
        return Vnc(args[2], args[3], args[4], args[5], args[6].toLongLong());
    }
    std::fprintf(stderr, "usage: see the comment at the top of bench/proxmox_client.cpp\n");
    return 2;
}

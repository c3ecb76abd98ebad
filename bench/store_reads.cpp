// The store-read side of a dashboard poll round: ENDPOINTS Proxmox VE
// endpoints (API token, pinned certificate) polled once, all at once, through
// the real keychain-backed stores against the fake Proxmox node. Every read of
// the secret store is timed; prints the round's wall time, the number of
// secret-store reads, and the time they kept the round waiting.
//   bench_store_reads seed URL PIN TOKEN ENDPOINTS SETTINGS_DIR
//     writes the endpoints, their tokens and pins into the stores;
//   bench_store_reads poll SETTINGS_DIR
//     a new process, as the application after a start: its stores have read
//     nothing yet, so every secret comes from the secret service.
// Run it through bench/store-reads.sh, which starts a private D-Bus session
// with a gnome-keyring daemon and the fake node.

#include "app/platform/DeviceStores.h"
#include "app/platform/KeychainSecureStorage.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/proxmox/ProxmoxVeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Tollgard;
using namespace Tollgard::Core;

namespace {

// Times every read and write of the store beneath.
class TimedSecureStorage final : public ISecureStorage {
public:
    explicit TimedSecureStorage(std::shared_ptr<ISecureStorage> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<QString> value = co_await m_inner->GetAsync(std::move(key));
        ReadNanoseconds += timer.nsecsElapsed();
        ++Reads;
        co_return value;
    }
    QCoro::Task<> SetAsync(QString key, QString value) override
    {
        co_await m_inner->SetAsync(std::move(key), std::move(value));
    }
    QCoro::Task<SecureStorageAvailability> CheckAvailabilityAsync() override
    {
        co_return co_await m_inner->CheckAvailabilityAsync();
    }

    qint64 ReadNanoseconds = 0;
    int Reads = 0;

private:
    std::shared_ptr<ISecureStorage> m_inner;
};

struct Stores {
    std::shared_ptr<TimedSecureStorage> Storage;
    App::Platform::DeviceStores Device;

    explicit Stores(const QString& settingsDir)
        : Storage(std::make_shared<TimedSecureStorage>(
              std::make_shared<App::Platform::KeychainSecureStorage>(QStringLiteral("TollgardBench")))),
          Device(Storage, std::make_shared<App::Platform::Preferences>(settingsDir + QStringLiteral("/settings.ini")))
    {
    }
    bool Available() { return Async::WaitFor(Storage->CheckAvailabilityAsync()).Available; }
};

// Each endpoint with its own token credential and its own pin, as a user with
// many nodes would have them.
int Seed(const QString& url, const QString& pin, const QString& token, int count, const QString& settingsDir)
{
    Stores stores(settingsDir);
    if (!stores.Available()) {
        std::fprintf(stderr, "secret store unavailable\n");
        return 2;
    }
    Credentials::CredentialStorePayload credentials;
    QList<Endpoints::EndpointConfig> endpoints;
    for (int i = 0; i < count; ++i) {
        const QUuid keyId = QUuid::createUuid();
        credentials.ApiKeys.append({keyId, QStringLiteral("token %1").arg(i), token});
        Endpoints::EndpointAuth auth;
        auth.Method = Endpoints::AuthMethod::ApiKey;
        auth.CredentialId = keyId;
        endpoints.append(Endpoints::EndpointConfig::Create(Endpoints::EndpointType::ProxmoxVe,
                                                           QStringLiteral("node %1").arg(i), url, auth));
        Async::WaitFor(stores.Device.CertificateTrust->SaveFingerprintAsync(endpoints.last().Id, pin));
    }
    Async::WaitFor(stores.Device.Credentials->ReplaceAllAsync(credentials));
    Async::WaitFor(stores.Device.Endpoints->ReplaceAllAsync(endpoints));
    return 0;
}

int Poll(const QString& settingsDir)
{
    Stores stores(settingsDir);
    if (!stores.Available()) {
        std::fprintf(stderr, "secret store unavailable\n");
        return 2;
    }
    TimedSecureStorage& storage = *stores.Storage;
    storage.Reads = 0;
    storage.ReadNanoseconds = 0;
    Proxmox::ProxmoxVeService service(*stores.Device.CertificateTrust, *stores.Device.Credentials);
    QElapsedTimer round;
    round.start();
    const QList<Endpoints::EndpointConfig> listed = Async::WaitFor(stores.Device.Endpoints->GetAllAsync());
    std::vector<Proxmox::PollTask<Proxmox::ProxmoxNodeStatus>> polls;
    for (const auto& endpoint : listed) {
        polls.push_back(service.GetNodeStatusAsync(endpoint, Core::Async::CancellationToken::None()));
    }
    const auto results = Async::WaitFor(Async::WhenAll(std::move(polls)));
    const double wallMs = static_cast<double>(round.nsecsElapsed()) / 1e6;
    int failures = 0;
    for (const auto& result : results) {
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            if (failures++ == 0) {
                std::fprintf(stderr, "first failure: %s\n",
                             qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
            }
        }
    }
    const double readMs = static_cast<double>(storage.ReadNanoseconds) / 1e6;
    const int reads = storage.Reads;

    // The same reads again, all at once, as the polls above made them (each
    // endpoint's pin and its token list): now answered from what the stores
    // keep.
    QElapsedTimer again;
    again.start();
    std::vector<QCoro::Task<std::optional<QString>>> pins;
    std::vector<QCoro::Task<QList<Credentials::ApiKeyCredential>>> tokens;
    for (const auto& endpoint : listed) {
        pins.push_back(stores.Device.CertificateTrust->GetFingerprintAsync(endpoint.Id));
        tokens.push_back(stores.Device.Credentials->GetApiKeysAsync());
    }
    Async::WaitFor(Async::WhenAll(std::move(pins)));
    Async::WaitFor(Async::WhenAll(std::move(tokens)));
    const double againMs = static_cast<double>(again.nsecsElapsed()) / 1e6;
    std::printf("%lld endpoints polled once by a new process: %.0f ms, %d failed; %d secret-store reads taking "
                "%.1f ms each (overlapping); the same pin and token reads again, all at once: %.0f ms, "
                "%d more secret-store reads\n",
                static_cast<long long>(listed.size()), wallMs, failures, reads, reads ? readMs / reads : 0.0, againMs,
                storage.Reads - reads);
    if (reads == 0) {
        std::fprintf(stderr, "no secret-store read: the round did not read cold\n");
        return 1;
    }
    return failures == 0 && !listed.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("seed")) {
        return Seed(args[2], args[3], args[4], args[5].toInt(), args[6]);
    }
    if (args.size() == 3 && args[1] == QLatin1String("poll")) {
        return Poll(args[2]);
    }
    std::fprintf(stderr, "usage: bench_store_reads seed URL PIN TOKEN ENDPOINTS SETTINGS_DIR | poll SETTINGS_DIR\n");
    return 2;
}

// The store-read side of a dashboard poll round: ENDPOINTS Proxmox VE
// endpoints (API token, pinned certificate) polled once, all at once, through
// the real keychain-backed stores against the fake Proxmox node. Every read of
// the secret store is timed; prints the round's wall time, the number of
// secret-store reads, and the time they kept the round waiting.
//   bench_store_reads URL PIN TOKEN ENDPOINTS
// Run it through bench/store-reads.sh, which starts a private D-Bus session
// with a gnome-keyring daemon and the fake node.

#include "app/platform/DeviceStores.h"
#include "app/platform/KeychainSecureStorage.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/proxmox/ProxmoxVeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_store_reads URL PIN TOKEN ENDPOINTS\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString pin = QString::fromLocal8Bit(argv[2]);
    const QString token = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();

    QTemporaryDir settings;
    auto storage = std::make_shared<TimedSecureStorage>(
        std::make_shared<App::Platform::KeychainSecureStorage>(QStringLiteral("TollgardBench")));
    App::Platform::DeviceStores stores(
        storage, std::make_shared<App::Platform::Preferences>(settings.filePath(QStringLiteral("settings.ini"))));

    const SecureStorageAvailability availability = Async::WaitFor(storage->CheckAvailabilityAsync());
    if (!availability.Available) {
        std::fprintf(stderr, "secret store unavailable\n");
        return 2;
    }

    // Each endpoint with its own token credential and its own pin, as a user
    // with many nodes would have them.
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
        Async::WaitFor(stores.CertificateTrust->SaveFingerprintAsync(endpoints.last().Id, pin));
    }
    Async::WaitFor(stores.Credentials->ReplaceAllAsync(credentials));
    Async::WaitFor(stores.Endpoints->ReplaceAllAsync(endpoints));

    Proxmox::ProxmoxVeService service(*stores.CertificateTrust, *stores.Credentials);
    storage->Reads = 0;
    storage->ReadNanoseconds = 0;
    QElapsedTimer round;
    round.start();
    const QList<Endpoints::EndpointConfig> listed = Async::WaitFor(stores.Endpoints->GetAllAsync());
    std::vector<Proxmox::PollTask<Proxmox::ProxmoxNodeStatus>> polls;
    for (const auto& endpoint : listed) {
        polls.push_back(service.GetNodeStatusAsync(endpoint));
    }
    const auto results = Async::WaitFor(Async::WhenAll(std::move(polls)));
    const double wallMs = static_cast<double>(round.nsecsElapsed()) / 1e6;
    int failures = 0;
    for (const auto& result : results) {
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            if (failures++ == 0) {
                std::fprintf(stderr, "first failure: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
            }
        }
    }
    const double readMs = static_cast<double>(storage->ReadNanoseconds) / 1e6;
    const int reads = storage->Reads;

    // The same reads alone, all at once, as the polls above made them: each
    // endpoint's pin and its token list.
    QElapsedTimer alone;
    alone.start();
    std::vector<QCoro::Task<std::optional<QString>>> pins;
    std::vector<QCoro::Task<QList<Credentials::ApiKeyCredential>>> tokens;
    for (const auto& endpoint : listed) {
        pins.push_back(stores.CertificateTrust->GetFingerprintAsync(endpoint.Id));
        tokens.push_back(stores.Credentials->GetApiKeysAsync());
    }
    Async::WaitFor(Async::WhenAll(std::move(pins)));
    Async::WaitFor(Async::WhenAll(std::move(tokens)));
    const double aloneMs = static_cast<double>(alone.nsecsElapsed()) / 1e6;
    std::printf("%d endpoints polled once: %.0f ms, %d failed; %d secret-store reads taking %.1f ms each "
                "(overlapping); one pin and one token read per endpoint, alone and all at once: %.0f ms\n",
                count, wallMs, failures, reads, reads ? readMs / reads : 0.0, aloneMs);
    return failures == 0 ? 0 : 1;
}

// Export and import of a device with 200 endpoints and 200 credentials through
// the real stores (over an in-memory secure store that completes at once), set
// against one PBKDF2 key derivation timed in the same iteration. Each backup
// operation derives one key, so the ratio printed as "x_derivation" shows what
// the stores add on top: a ratio near 1 means the derivation dominates, as it
// should. (The benchmark's own wall time per iteration includes both.)
//
// Run: bench/backup-roundtrip.sh (builds the bench preset and runs this).

#include "core/async/WaitFor.h"
#include "core/crypto/Random.h"
#include "core/backup/BackupEncryption.h"
#include "tests/support/DeviceFixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

using namespace Tollgard;
using namespace Tollgard::Core;
using Core::Async::WaitFor;

namespace {

const QString Password = QStringLiteral("a benchmark password");
constexpr int EndpointCount = 200;

// 200 endpoints, each with a pinned host key, and 200 credentials of the
// three kinds, written straight into the stored values.
void Fill(Tests::Device& device)
{
    device.Storage->SetResumeThroughEventLoop(false);
    QList<Endpoints::EndpointConfig> endpoints;
    Credentials::CredentialStorePayload credentials;
    for (int i = 0; i < EndpointCount; ++i) {
        const auto credentialId = QUuid::createUuid();
        endpoints.append(
            Endpoints::EndpointConfig::Create(Endpoints::EndpointType::ProxmoxVe, QStringLiteral("node-%1").arg(i),
                                              QStringLiteral("https://pve-%1.lab.example:8006/").arg(i),
                                              Endpoints::EndpointAuth{Endpoints::AuthMethod::Identity, credentialId}));
        WaitFor(device.HostKeys->SaveFingerprintAsync(endpoints.last().Id,
                                                      QString::fromLatin1(Crypto::RandomBytes(32).toBase64())));
        if (i % 4 == 0) {
            credentials.SshKeys.append(Credentials::SshKeyCredential{credentialId, QStringLiteral("key %1").arg(i),
                                                                     Crypto::RandomBytes(32), Crypto::RandomBytes(32)});
        } else if (i % 4 == 1) {
            credentials.ApiKeys.append(Credentials::ApiKeyCredential{
                credentialId, QStringLiteral("token %1").arg(i),
                QStringLiteral("root@pam!bench=%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))});
        } else {
            credentials.Identities.append(Credentials::IdentityCredential{
                credentialId, QStringLiteral("login %1").arg(i), QStringLiteral("admin"),
                QString::fromLatin1(Crypto::RandomBytes(18).toBase64())});
        }
    }
    WaitFor(device.Endpoints->ReplaceAllAsync(endpoints));
    WaitFor(device.Credentials->ReplaceAllAsync(credentials));
}

// Each iteration times one key derivation right before the operation it is
// compared with, so both see the same machine state; the ratio is of the sums.
template<typename Operation>
void RunAgainstDerivation(benchmark::State& state, Operation operation)
{
    const QByteArray salt = Crypto::RandomBytes(Backup::BackupEncryption::SaltLength);
    double derivations = 0;
    double operations = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Backup::BackupEncryption::DeriveKey(Password, salt));
        derivations += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        operation();
        operations += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["x_derivation"] = operations / derivations;
    state.counters["stores_ms"] = (operations - derivations) / iterations * 1000.0;
    state.counters["derivation_ms"] = derivations / iterations * 1000.0;
}

void BM_DeriveKey(benchmark::State& state)
{
    const QByteArray salt = Crypto::RandomBytes(Backup::BackupEncryption::SaltLength);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Backup::BackupEncryption::DeriveKey(Password, salt));
    }
}

void BM_Export(benchmark::State& state)
{
    Tests::Device device;
    Fill(device);
    RunAgainstDerivation(state, [&] {
        benchmark::DoNotOptimize(WaitFor(device.Backup->ExportAsync(Password, Core::Async::CancellationToken::None())));
    });
}

void BM_ImportIntoAFullDevice(benchmark::State& state)
{
    Tests::Device source;
    Fill(source);
    const QByteArray sealed = WaitFor(source.Backup->ExportAsync(Password, Core::Async::CancellationToken::None()));
    Tests::Device target;
    Fill(target);
    RunAgainstDerivation(state, [&] {
        const auto result =
            WaitFor(target.Backup->ImportAsync(sealed, Password, Core::Async::CancellationToken::None()));
        if (!result.Outcome) {
            state.SkipWithError("import failed");
        }
    });
}

BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportIntoAFullDevice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "core/storage/CachingSecureStorage.h"
#include "core/storage/SecureStorageValueStores.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Storage;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Tests::InMemorySecureStorage;

namespace {

struct Bed {
    std::shared_ptr<InMemorySecureStorage> backend = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<CachingSecureStorage> cache = std::make_shared<CachingSecureStorage>(backend);
};

} // namespace

// Each key is read from the backend once, also by reads that start together
// and for a key with no value; writes through the cache are what later reads
// see, without another backend read.
TEST(CachingSecureStorage, ReadsEachKeyOnceAndKeepsItsOwnWrites)
{
    Bed bed;
    bed.backend->Put(QStringLiteral("a"), QStringLiteral("1"));
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    for (int i = 0; i < 20; ++i) {
        reads.push_back(bed.cache->GetAsync(QStringLiteral("a")));
        reads.push_back(bed.cache->GetAsync(QStringLiteral("missing")));
    }
    const auto values = WaitFor(Async::WhenAll(std::move(reads)));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], i % 2 == 0 ? std::optional<QString>(QStringLiteral("1")) : std::nullopt) << i;
    }
    EXPECT_EQ(bed.backend->GetCount(QStringLiteral("a")), 1);
    EXPECT_EQ(bed.backend->GetCount(QStringLiteral("missing")), 1);

    WaitFor(bed.cache->SetAsync(QStringLiteral("a"), QStringLiteral("2")));
    WaitFor(bed.cache->SetAsync(QStringLiteral("missing"), QStringLiteral("3")));
    EXPECT_EQ(WaitFor(bed.cache->GetAsync(QStringLiteral("a"))), QStringLiteral("2"));
    EXPECT_EQ(WaitFor(bed.cache->GetAsync(QStringLiteral("missing"))), QStringLiteral("3"));
    EXPECT_EQ(bed.backend->Peek(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_EQ(bed.backend->GetCount(QStringLiteral("a")), 1);
    EXPECT_EQ(bed.backend->GetCount(QStringLiteral("missing")), 1);
}

// A failed read caches nothing, and a failed write leaves the key to be read
// again: the backend's state is then unknown.
TEST(CachingSecureStorage, FailuresLeaveNothingCached)
{
    Bed bed;
    bed.backend->Put(QStringLiteral("k"), QStringLiteral("old"));
    bool failing = true;
    bed.backend->SetFailurePolicy([&](InMemorySecureStorage::Operation, const QString&) -> std::optional<QString> {
        return failing ? std::optional<QString>(QStringLiteral("locked")) : std::nullopt;
    });
    EXPECT_THROW(WaitFor(bed.cache->GetAsync(QStringLiteral("k"))), SecureStorageError);
    failing = false;
    EXPECT_EQ(WaitFor(bed.cache->GetAsync(QStringLiteral("k"))), QStringLiteral("old"));

    failing = true;
    EXPECT_THROW(WaitFor(bed.cache->SetAsync(QStringLiteral("k"), QStringLiteral("new"))), SecureStorageError);
    failing = false;
    EXPECT_EQ(WaitFor(bed.cache->GetAsync(QStringLiteral("k"))), QStringLiteral("old"));
    EXPECT_EQ(bed.backend->GetCount(QStringLiteral("k")), 3);
}

// What a dashboard refresh asks for every SSH connection: the host's pin,
// through the real store. A hundred connections read the backend once.
TEST(CachingSecureStorage, PinsOfManyConnectionsAreReadOnce)
{
    Bed bed;
    SecureStorageHostKeyStore pins(bed.cache);
    const QUuid host = QUuid::createUuid();
    WaitFor(pins.SaveFingerprintAsync(host, QStringLiteral("abc")));
    const int before = bed.backend->TotalSetCount();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(WaitFor(pins.GetFingerprintAsync(host)), QStringLiteral("abc"));
    }
    int reads = 0;
    for (const QString& key : bed.backend->Snapshot().keys()) {
        reads += bed.backend->GetCount(key);
    }
    EXPECT_LE(reads, 1);
    EXPECT_EQ(bed.backend->TotalSetCount(), before);
}

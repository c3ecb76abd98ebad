#include "core/storage/SynchronizableKeyStore.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::App::Platform;
using namespace Tollgard::Core::Storage;
using Tollgard::Core::SecureStorageError;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Async::WhenAll;
using Tollgard::Tests::InMemorySecureStorage;

namespace {

class UbiquitousValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override { m_store.SetFolder(m_dir.filePath(QStringLiteral("cloud"))); }

    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_preferences =
        std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("preferences.ini")));
    UbiquitousValueStore m_store{m_preferences};
};

} // namespace

TEST_F(UbiquitousValueStoreTest, KeepsTheBlobAndRevisionUntilRemoved)
{
    EXPECT_TRUE(m_store.IsSupported());
    EXPECT_EQ(WaitFor(m_store.GetAsync()), std::nullopt);
    EXPECT_EQ(WaitFor(m_store.GetRevisionAsync()), std::nullopt);
    WaitFor(m_store.RemoveAsync()); // nothing there: no error

    const QByteArray blob("\x00\x01\xff binary\n\r", 13);
    WaitFor(m_store.SetAsync(blob));
    WaitFor(m_store.SetRevisionAsync(QStringLiteral("3f2b8c1e-rev")));
    // Another instance (another process) sees the same copy.
    UbiquitousValueStore other(std::make_shared<Preferences>(m_preferences->FilePath()));
    EXPECT_EQ(WaitFor(other.GetAsync()), blob);
    EXPECT_EQ(WaitFor(other.GetRevisionAsync()), QStringLiteral("3f2b8c1e-rev"));
    // Only the two files: no temporary file is left behind by the atomic writes.
    EXPECT_EQ(QDir(m_store.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    WaitFor(m_store.SetAsync(QByteArray("second")));
    EXPECT_EQ(WaitFor(m_store.GetAsync()), QByteArray("second"));
    // The revision belongs to the blob it was written with.
    EXPECT_EQ(WaitFor(m_store.GetRevisionAsync()), std::nullopt);
    WaitFor(m_store.SetRevisionAsync(QStringLiteral("two\nlines")));
    EXPECT_EQ(WaitFor(other.GetRevisionAsync()), QStringLiteral("two\nlines"));

    WaitFor(m_store.RemoveAsync());
    EXPECT_EQ(WaitFor(m_store.GetAsync()), std::nullopt);
    EXPECT_EQ(WaitFor(m_store.GetRevisionAsync()), std::nullopt);
}

TEST_F(UbiquitousValueStoreTest, FollowsTheFolderPreferenceAndReportsWriteFailures)
{
    WaitFor(m_store.SetAsync(QByteArray("in the first folder")));
    m_store.SetFolder(m_dir.filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(WaitFor(m_store.GetAsync()), std::nullopt);

    QFile blocker(m_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_store.SetFolder(m_dir.filePath(QStringLiteral("file/sub")));
    EXPECT_THROW(WaitFor(m_store.SetAsync(QByteArray("x"))), CloudStoreError);
    EXPECT_THROW(WaitFor(m_store.SetRevisionAsync(QStringLiteral("r"))), CloudStoreError);

    m_store.SetFolder(QString());
    EXPECT_EQ(m_store.Folder(), UbiquitousValueStore::DefaultFolder());
}

TEST(SynchronizableKeyStoreTest, MakesOneKeyAndKeepsReturningIt)
{
    auto storage = std::make_shared<InMemorySecureStorage>();
    SynchronizableKeyStore keys(storage);
    // Two first calls at once still agree on one key, stored once.
    std::vector<QCoro::Task<QString>> calls;
    calls.push_back(keys.GetOrCreateKeyAsync());
    calls.push_back(keys.GetOrCreateKeyAsync());
    const auto results = WaitFor(WhenAll(std::move(calls)));
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(results[0].toLatin1()).size(), 32);
    EXPECT_EQ(storage->SetCount(SynchronizableKeyStore::KeyName), 1);
    EXPECT_EQ(WaitFor(keys.GetOrCreateKeyAsync()), results[0]);

    // A stored key is returned as it is, whatever its length.
    storage->Put(SynchronizableKeyStore::KeyName, QStringLiteral("short"));
    EXPECT_EQ(WaitFor(keys.GetOrCreateKeyAsync()), QStringLiteral("short"));
}

TEST(SynchronizableKeyStoreTest, AStoreErrorFailsInsteadOfMakingAnUnkeptKey)
{
    auto storage = std::make_shared<InMemorySecureStorage>();
    storage->Put(SynchronizableKeyStore::KeyName, QStringLiteral("existing-key"));
    SynchronizableKeyStore keys(storage);

    storage->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        return operation == InMemorySecureStorage::Operation::Get ? std::optional(QStringLiteral("locked")) : std::nullopt;
    });
    EXPECT_THROW(WaitFor(keys.GetOrCreateKeyAsync()), SecureStorageError);
    EXPECT_EQ(storage->Peek(SynchronizableKeyStore::KeyName), QStringLiteral("existing-key"));

    // No key yet and the new one cannot be kept: fail, hand out nothing.
    auto empty = std::make_shared<InMemorySecureStorage>();
    empty->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        return operation == InMemorySecureStorage::Operation::Set ? std::optional(QStringLiteral("read-only")) : std::nullopt;
    });
    SynchronizableKeyStore fresh(empty);
    EXPECT_THROW(WaitFor(fresh.GetOrCreateKeyAsync()), SecureStorageError);
}

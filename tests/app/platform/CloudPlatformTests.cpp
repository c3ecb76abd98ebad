#include "core/storage/SynchronizableKeyStore.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // No folder chosen: nothing is read or written anywhere.
    m_store.SetFolder(QString());
    EXPECT_EQ(m_store.Location(), QString());
    EXPECT_THROW(WaitFor(m_store.GetAsync()), CloudStoreError);
    EXPECT_THROW(WaitFor(m_store.SetAsync(QByteArray("x"))), CloudStoreError);
}

// A folder that hangs (here a file whose open never returns, as on a dead
// network mount) ends the call after the time limit; the calling thread
// keeps running its events meanwhile.
TEST_F(UbiquitousValueStoreTest, AHangingFolderEndsTheCallAfterTheLimit)
{
    const QString folder = m_dir.filePath(QStringLiteral("hung"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray fifo = QFile::encodeName(QDir(folder).filePath(UbiquitousValueStore::BlobFileName));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    UbiquitousValueStore store(m_preferences, std::chrono::milliseconds(2000));
    store.SetFolder(folder);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    try {
        WaitFor(store.GetAsync());
        ADD_FAILURE() << "the read of a hung folder returned";
    } catch (const CloudStoreError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The folder %1 did not answer within 2 seconds").arg(folder));
    }
    EXPECT_LT(clock.elapsed(), 15'000);
    EXPECT_GE(ticks, 5);
    // Let the stuck read end.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
}

TEST(SynchronizableKeyStoreTest, KeepsThePassphraseItIsGivenAndNeverMakesOne)
{
    auto storage = std::make_shared<InMemorySecureStorage>();
    SynchronizableKeyStore keys(storage);
    EXPECT_EQ(WaitFor(keys.GetKeyAsync()), std::nullopt);
    EXPECT_EQ(storage->TotalSetCount(), 0);

    WaitFor(keys.SetKeyAsync(QStringLiteral("correct horse")));
    EXPECT_EQ(WaitFor(keys.GetKeyAsync()), QStringLiteral("correct horse"));
    EXPECT_EQ(storage->Peek(SynchronizableKeyStore::KeyName), QStringLiteral("correct horse"));

    // The random key of earlier versions is not a passphrase any device shares.
    auto upgraded = std::make_shared<InMemorySecureStorage>();
    upgraded->Put(QStringLiteral("tollgard.cloud-backup-key"), QStringLiteral("b2xkIHJhbmRvbSBrZXk="));
    EXPECT_EQ(WaitFor(SynchronizableKeyStore(upgraded).GetKeyAsync()), std::nullopt);
}

TEST(SynchronizableKeyStoreTest, StoreErrorsReachTheCaller)
{
    auto storage = std::make_shared<InMemorySecureStorage>();
    storage->Put(SynchronizableKeyStore::KeyName, QStringLiteral("existing"));
    SynchronizableKeyStore keys(storage);
    storage->SetFailurePolicy([](auto, const QString&) { return std::optional(QStringLiteral("locked")); });
    EXPECT_THROW(WaitFor(keys.GetKeyAsync()), SecureStorageError);
    EXPECT_THROW(WaitFor(keys.SetKeyAsync(QStringLiteral("new"))), SecureStorageError);
    storage->SetFailurePolicy({});
    EXPECT_EQ(storage->Peek(SynchronizableKeyStore::KeyName), QStringLiteral("existing"));
}

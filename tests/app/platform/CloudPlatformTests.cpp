#include "core/storage/SynchronizableKeyStore.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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

TEST_F(UbiquitousValueStoreTest, KeepsEachDevicesOwnCopyUntilItRemovesIt)
{
    using Tollgard::Core::Sync::CloudCopyStamp;
    EXPECT_TRUE(m_store.IsSupported());
    EXPECT_TRUE(WaitFor(m_store.GetCopiesAsync()).isEmpty());
    WaitFor(m_store.RemoveAsync()); // nothing there: no error

    // Another device (another settings file) shares the folder.
    QTemporaryDir otherHome;
    UbiquitousValueStore other(std::make_shared<Preferences>(otherHome.filePath(QStringLiteral("p.ini"))));
    other.SetFolder(m_store.Folder());
    ASSERT_NE(other.DeviceId(), m_store.DeviceId());
    // The same settings are the same device.
    EXPECT_EQ(UbiquitousValueStore(std::make_shared<Preferences>(m_preferences->FilePath())).DeviceId(),
              m_store.DeviceId());

    const QByteArray blob("\x00\x01\xff binary\n\r", 13);
    const CloudCopyStamp mine{m_store.DeviceId(), 1, {{m_store.DeviceId(), 1}}};
    WaitFor(m_store.SetOwnCopyAsync(blob, mine));
    WaitFor(other.SetOwnCopyAsync("theirs", CloudCopyStamp{other.DeviceId(), 4, {{other.DeviceId(), 4}}}));
    auto copies = WaitFor(other.GetCopiesAsync());
    ASSERT_EQ(copies.size(), 2);
    const auto& found = copies[0].Name == m_store.OwnBlobName() ? copies[0] : copies[1];
    EXPECT_EQ(found.Name, m_store.OwnBlobName());
    EXPECT_EQ(found.Blob, blob);
    EXPECT_EQ(found.Stamp, mine);
    EXPECT_FALSE(found.Stray);
    // Two files each: no temporary file is left behind by the atomic writes.
    EXPECT_EQ(QDir(m_store.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // A blob whose stamp has not arrived yet (a client delivers the two one
    // by one) is reported without one, and is still the device's own.
    QFile early(QDir(m_store.Folder()).filePath(m_store.OwnBlobName()));
    ASSERT_TRUE(early.open(QIODevice::WriteOnly | QIODevice::Truncate));
    early.write("the next blob");
    early.close();
    copies = WaitFor(other.GetCopiesAsync());
    for (const auto& copy : copies) {
        if (copy.Name == m_store.OwnBlobName()) {
            EXPECT_EQ(copy.Stamp, std::nullopt);
            EXPECT_FALSE(copy.Stray);
        }
    }

    // Removing takes this device's copy only.
    WaitFor(m_store.RemoveAsync());
    copies = WaitFor(m_store.GetCopiesAsync());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].Name, other.OwnBlobName());
}

TEST_F(UbiquitousValueStoreTest, FollowsTheFolderPreferenceAndReportsFailures)
{
    using Tollgard::Core::Sync::CloudCopyStamp;
    const CloudCopyStamp stamp{m_store.DeviceId(), 1, {{m_store.DeviceId(), 1}}};
    WaitFor(m_store.SetOwnCopyAsync("in the first folder", stamp));
    m_store.SetFolder(m_dir.filePath(QStringLiteral("elsewhere")));
    EXPECT_TRUE(WaitFor(m_store.GetCopiesAsync()).isEmpty());

    QFile blocker(m_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_store.SetFolder(blocker.fileName());
    EXPECT_THROW(WaitFor(m_store.GetCopiesAsync()), CloudStoreError);
    m_store.SetFolder(m_dir.filePath(QStringLiteral("file/sub")));
    EXPECT_THROW(WaitFor(m_store.SetOwnCopyAsync("x", stamp)), CloudStoreError);

    // No folder chosen: nothing is read or written anywhere.
    m_store.SetFolder(QString());
    EXPECT_EQ(m_store.Location(), QString());
    EXPECT_THROW(WaitFor(m_store.GetCopiesAsync()), CloudStoreError);
    EXPECT_THROW(WaitFor(m_store.SetOwnCopyAsync("x", stamp)), CloudStoreError);
}

// A folder that hangs (here a file whose open never returns, as on a dead
// network mount) ends the call after the time limit; the calling thread
// keeps running its events meanwhile.
TEST_F(UbiquitousValueStoreTest, AHangingFolderEndsTheCallAfterTheLimit)
{
    const QString folder = m_dir.filePath(QStringLiteral("hung"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray fifo = QFile::encodeName(QDir(folder).filePath(QStringLiteral("tollgard-backup.bin")));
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
        WaitFor(store.GetCopiesAsync());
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

// Run only by the test below, in a process of its own: a read of a folder
// that never answers, given up after its limit, and then the end of the
// process with the read's thread still stuck.
TEST(UbiquitousValueStoreExit, DISABLED_HungReadThenExit)
{
    const QString folder = qEnvironmentVariable("TOLLGARD_HUNG_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    QTemporaryDir home;
    UbiquitousValueStore store(std::make_shared<Preferences>(home.filePath(QStringLiteral("p.ini"))),
                               std::chrono::milliseconds(300));
    store.SetFolder(folder);
    EXPECT_THROW(WaitFor(store.GetCopiesAsync()), CloudStoreError);
}

// Quitting while the folder hangs ends the process: nothing waits at exit
// for the thread stuck in the folder.
TEST(UbiquitousValueStoreExit, AProcessEndsWhileAFolderReadHangs)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("tollgard-backup.revision")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLLGARD_HUNG_FOLDER"), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_filter=UbiquitousValueStoreExit.DISABLED_HungReadThenExit"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    // Generous for a loaded machine; a process held at exit never ends.
    const bool ended = child.waitForFinished(60'000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    // Let a stuck open end, whatever happened.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
    ASSERT_TRUE(ended) << "the process was held at exit by the folder's thread";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

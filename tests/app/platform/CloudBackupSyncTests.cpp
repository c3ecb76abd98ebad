#include "core/storage/SynchronizableKeyStore.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::App::Platform;
using namespace Tollgard::Core::Storage;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Export;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Async::WhenAll;
using Tollgard::Tests::Device;
using Tollgard::Tests::InMemorySecureStorage;

namespace {

// A device that takes part in cloud synchronisation: the shared cloud folder
// and the backup password that the user's devices share.
struct SyncedDevice : Device {
    SyncedDevice(const QString& folder, std::shared_ptr<InMemorySecureStorage> keyStorage)
        : Device(std::move(keyStorage))
    {
        Stores.CloudStore->SetFolder(folder);
    }

    CloudBackupSyncService& Sync() { return *Stores.CloudSync; }
    std::optional<QString> LastApplied() { return WaitFor(Stores.Settings->GetICloudLastAppliedRevisionAsync()); }
    QStringList Names()
    {
        QStringList names;
        for (const auto& e : WaitFor(Endpoints->GetAllAsync())) {
            names << e.DisplayName;
        }
        return names;
    }
    void AddEndpoint(const QString& name)
    {
        WaitFor(Endpoints->AddAsync(EndpointConfig::Create(EndpointType::Ssh, name, name, EndpointAuth::None())));
    }
};

class CloudBackupSyncTest : public ::testing::Test {
protected:
    QString Folder() const { return m_cloudDir.filePath(QStringLiteral("cloud")); }
    std::optional<QString> CloudRevision() { return WaitFor(m_a.Stores.CloudStore->GetRevisionAsync()); }
    QString BlobPath() const { return QDir(Folder()).filePath(UbiquitousValueStore::BlobFileName); }

    QTemporaryDir m_cloudDir;
    std::shared_ptr<InMemorySecureStorage> m_sharedKey = std::make_shared<InMemorySecureStorage>();
    SyncedDevice m_a{Folder(), m_sharedKey};
    SyncedDevice m_b{Folder(), m_sharedKey};
};

} // namespace

TEST_F(CloudBackupSyncTest, WithNothingInTheCloudPullAndRestoreDoNothing)
{
    EXPECT_TRUE(m_a.Sync().IsSupported());
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync()));
    EXPECT_FALSE(WaitFor(m_a.Sync().TryRestoreIfEmptyAsync()));
    EXPECT_EQ(m_a.LastApplied(), std::nullopt);
    EXPECT_EQ(m_a.Storage->TotalSetCount(), 0);
}

TEST_F(CloudBackupSyncTest, DevicesFollowEachOthersPushes)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    const auto first = CloudRevision();
    ASSERT_TRUE(first);
    EXPECT_EQ(m_a.LastApplied(), first);
    // The pushing device does not import its own copy.
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync()));

    // A device with nothing applied yet restores it, and then is up to date.
    EXPECT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync()));
    EXPECT_EQ(m_b.Names(), QStringList{"a1"});
    EXPECT_EQ(m_b.LastApplied(), first);
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    // It now has endpoints: a restore never overwrites them.
    EXPECT_FALSE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync()));

    m_a.AddEndpoint(QStringLiteral("a2"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    EXPECT_NE(CloudRevision(), first);
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(m_b.Names(), (QStringList{"a1", "a2"}));

    // Clearing removes the copy but not what the device last applied, so the
    // next push of another device is imported.
    const auto applied = m_b.LastApplied();
    WaitFor(m_b.Sync().ClearAsync());
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(m_b.LastApplied(), applied);
    m_a.AddEndpoint(QStringLiteral("a3"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(m_b.Names().size(), 3);
}

TEST_F(CloudBackupSyncTest, ARevisionIsNotTakenBeforeItsBlobHasArrived)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync()));
    const auto first = m_b.LastApplied();
    QFile oldBlob(BlobPath());
    ASSERT_TRUE(oldBlob.open(QIODevice::ReadOnly));
    const QByteArray oldContent = oldBlob.readAll();
    oldBlob.close();

    m_a.AddEndpoint(QStringLiteral("a2"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    QFile newBlob(BlobPath());
    ASSERT_TRUE(newBlob.open(QIODevice::ReadOnly));
    const QByteArray newContent = newBlob.readAll();
    newBlob.close();

    // A cloud-drive client copies the two files one by one: here the new
    // revision has reached the folder, the new blob not yet.
    auto putBlob = [this](const QByteArray& content) {
        QFile file(BlobPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    putBlob(oldContent);
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(m_b.LastApplied(), first);

    putBlob(newContent);
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(m_b.Names(), (QStringList{"a1", "a2"}));
    EXPECT_EQ(m_b.LastApplied(), m_a.LastApplied());
}

TEST_F(CloudBackupSyncTest, ACopySealedWithAnotherKeyIsNeverApplied)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    SyncedDevice stranger(Folder(), std::make_shared<InMemorySecureStorage>());
    EXPECT_FALSE(WaitFor(stranger.Sync().TryRestoreIfEmptyAsync()));
    EXPECT_FALSE(WaitFor(stranger.Sync().TryPullIfNewerAsync()));
    EXPECT_EQ(stranger.LastApplied(), std::nullopt);
    EXPECT_TRUE(stranger.Names().isEmpty());
}

TEST_F(CloudBackupSyncTest, APushThatCannotExportOrKeepItsKeyReportsFailureAndWritesNothing)
{
    m_sharedKey->Put(SynchronizableKeyStore::KeyName, QStringLiteral("the-shared-key"));
    m_a.Storage->Put(QStringLiteral("tollgard.endpoints"), QStringLiteral("damaged"));
    EXPECT_FALSE(WaitFor(m_a.Sync().PushAsync()));
    EXPECT_EQ(CloudRevision(), std::nullopt);

    // The key cannot be read: no new key is made, nothing is sealed.
    m_a.Storage->Put(QStringLiteral("tollgard.endpoints"), QStringLiteral("[]"));
    m_sharedKey->SetFailurePolicy([](auto, const QString&) { return std::optional(QStringLiteral("keyring locked")); });
    EXPECT_FALSE(WaitFor(m_a.Sync().PushAsync()));
    EXPECT_EQ(CloudRevision(), std::nullopt);
    m_sharedKey->SetFailurePolicy({});
    EXPECT_EQ(m_sharedKey->Peek(SynchronizableKeyStore::KeyName), QStringLiteral("the-shared-key"));
    EXPECT_EQ(m_sharedKey->TotalSetCount(), 0);
}

TEST_F(CloudBackupSyncTest, ARestoreOfADeviceWithEndpointsDoesNotReadTheCloud)
{
    m_b.AddEndpoint(QStringLiteral("mine"));
    // A blob that cannot be read: reading it would raise.
    ASSERT_TRUE(QDir().mkpath(QDir(Folder()).filePath(UbiquitousValueStore::BlobFileName)));
    EXPECT_FALSE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync()));
    // An empty device does read it, and the error reaches the caller.
    EXPECT_THROW(WaitFor(m_a.Sync().TryRestoreIfEmptyAsync()), CloudStoreError);
}

TEST_F(CloudBackupSyncTest, OverlappingRestoresImportOnce)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync()));
    std::vector<QCoro::Task<bool>> restores;
    restores.push_back(m_b.Sync().TryRestoreIfEmptyAsync());
    restores.push_back(m_b.Sync().TryRestoreIfEmptyAsync());
    const auto results = WaitFor(WhenAll(std::move(restores)));
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_b.Names(), QStringList{"a1"});
}

#include "core/storage/SynchronizableKeyStore.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/common/Errors.h"
#include "core/sync/SyncTexts.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tollgard::App::Platform;
using namespace Tollgard::Core::Storage;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Sync;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Async::WhenAll;
using Tollgard::Tests::Device;

namespace {

// A device that takes part in cloud synchronisation: the shared cloud folder,
// and the passphrase its user entered on it (none: not entered yet).
struct SyncedDevice : Device {
    SyncedDevice(const QString& folder, std::optional<QString> passphrase)
    {
        Stores.CloudStore->SetFolder(folder);
        if (passphrase) {
            WaitFor(Sync().SetPassphraseAsync(*passphrase));
        }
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
    // The files in the folder, with what they hold.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        const QDir dir(Folder());
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return files;
    }
    QString BlobPath() const { return QDir(Folder()).filePath(m_a.Stores.CloudStore->OwnBlobName()); }

    QTemporaryDir m_cloudDir;
    SyncedDevice m_a{Folder(), QStringLiteral("the user's passphrase")};
    SyncedDevice m_b{Folder(), QStringLiteral("the user's passphrase")};
};

} // namespace

TEST_F(CloudBackupSyncTest, WithNothingInTheCloudPullAndRestoreDoNothing)
{
    EXPECT_TRUE(m_a.Sync().IsSupported());
    const int writes = m_a.Storage->TotalSetCount();
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_FALSE(WaitFor(m_a.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_a.LastApplied(), std::nullopt);
    EXPECT_EQ(m_a.Storage->TotalSetCount(), writes);
}

TEST_F(CloudBackupSyncTest, DevicesFollowEachOthersPushes)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    const auto first = m_a.LastApplied();
    ASSERT_TRUE(first);
    // The pushing device does not import its own copy.
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));

    // A device with nothing applied yet restores it, and then is up to date.
    EXPECT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Names(), QStringList{"a1"});
    EXPECT_EQ(m_b.LastApplied(), first);
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    // It now has endpoints: a restore never overwrites them.
    EXPECT_FALSE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));

    m_a.AddEndpoint(QStringLiteral("a2"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_NE(m_a.LastApplied(), first);
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Names(), (QStringList{"a1", "a2"}));

    // Clearing removes the copy but not what the device last applied, so the
    // next push of another device is imported.
    const auto applied = m_b.LastApplied();
    WaitFor(m_b.Sync().ClearAsync(Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.LastApplied(), applied);
    m_a.AddEndpoint(QStringLiteral("a3"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Names().size(), 3);
}

TEST_F(CloudBackupSyncTest, AStampIsNotTakenBeforeItsBlobHasArrived)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    const auto first = m_b.LastApplied();
    QFile oldBlob(BlobPath());
    ASSERT_TRUE(oldBlob.open(QIODevice::ReadOnly));
    const QByteArray oldContent = oldBlob.readAll();
    oldBlob.close();

    m_a.AddEndpoint(QStringLiteral("a2"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    QFile newBlob(BlobPath());
    ASSERT_TRUE(newBlob.open(QIODevice::ReadOnly));
    const QByteArray newContent = newBlob.readAll();
    newBlob.close();

    // A cloud-drive client copies the two files one by one: here the new
    // stamp has reached the folder, the new blob not yet.
    auto putBlob = [this](const QByteArray& content) {
        QFile file(BlobPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    putBlob(oldContent);
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.LastApplied(), first);

    putBlob(newContent);
    EXPECT_TRUE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Names(), (QStringList{"a1", "a2"}));
    EXPECT_EQ(m_b.LastApplied(), m_a.LastApplied());
}

TEST_F(CloudBackupSyncTest, ADeviceWithAnotherPassphraseNeitherAppliesNorReplacesTheCopy)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    const auto files = Files();

    SyncedDevice other(Folder(), QStringLiteral("a different passphrase"));
    const CloudSyncReport wrong{CloudSyncOutcome::WrongPassphrase,
                                Failure(FailureKind::InvalidInput, SyncTexts::CloudWrongPassphrase())};
    EXPECT_FALSE(WaitFor(other.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(other.Sync().LastReport(), wrong);
    EXPECT_FALSE(WaitFor(other.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(other.Sync().LastReport(), wrong);
    EXPECT_EQ(other.LastApplied(), std::nullopt);
    EXPECT_TRUE(other.Names().isEmpty());

    // Its own data does not replace the only copy the user's other devices
    // can read.
    other.AddEndpoint(QStringLiteral("other"));
    EXPECT_FALSE(WaitFor(other.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(other.Sync().LastReport(), wrong);
    EXPECT_EQ(Files(), files);
    SyncedDevice third(Folder(), QStringLiteral("the user's passphrase"));
    EXPECT_TRUE(WaitFor(third.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(third.Names(), QStringList{"a1"});

    // With the right passphrase it merges the copy with its own data (it has
    // changes of its own) and pushes the merge.
    WaitFor(other.Sync().SetPassphraseAsync(QStringLiteral("the user's passphrase")));
    EXPECT_TRUE(WaitFor(other.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(other.Sync().LastReport(), (CloudSyncReport{.Outcome = CloudSyncOutcome::Merged, .FromOtherDevice = 1}));
    EXPECT_EQ(other.Names(), (QStringList{"other", "a1"}));
    EXPECT_TRUE(WaitFor(other.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(other.Sync().LastReport().Outcome, CloudSyncOutcome::UpToDate);
    EXPECT_TRUE(WaitFor(m_a.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
}

TEST_F(CloudBackupSyncTest, AnOwnCopyIsResealedWithAChangedPassphrase)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));

    // A pushed the copy itself, so it may replace it under the new passphrase.
    WaitFor(m_a.Sync().SetPassphraseAsync(QStringLiteral("changed")));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    // B, still on the old one, can neither apply nor replace it.
    EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Sync().LastReport().Outcome, CloudSyncOutcome::WrongPassphrase);
    const auto files = Files();
    m_b.AddEndpoint(QStringLiteral("b1"));
    EXPECT_FALSE(WaitFor(m_b.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(Files(), files);
}

TEST_F(CloudBackupSyncTest, ADeviceWithoutThePassphraseDoesNothing)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));

    SyncedDevice fresh(Folder(), std::nullopt);
    EXPECT_FALSE(WaitFor(fresh.Sync().HasPassphraseAsync()));
    const CloudSyncReport none{CloudSyncOutcome::NoPassphrase,
                               Failure(FailureKind::InvalidInput, SyncTexts::CloudNoPassphrase())};
    EXPECT_FALSE(WaitFor(fresh.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(fresh.Sync().LastReport(), none);
    EXPECT_FALSE(WaitFor(fresh.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(fresh.Sync().LastReport(), none);
    EXPECT_TRUE(fresh.Names().isEmpty());

    // Nothing is sealed without it, not even into an empty cloud.
    WaitFor(m_a.Sync().ClearAsync(Tollgard::Core::Async::CancellationToken::None()));
    fresh.AddEndpoint(QStringLiteral("fresh"));
    EXPECT_FALSE(WaitFor(fresh.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(fresh.Sync().LastReport(), none);
    EXPECT_TRUE(Files().isEmpty());

    for (const QString& blank : {QString(), QStringLiteral(" \t\n")}) {
        EXPECT_THROW(WaitFor(fresh.Sync().SetPassphraseAsync(blank)), ArgumentError);
    }
    EXPECT_FALSE(WaitFor(fresh.Sync().HasPassphraseAsync()));
}

TEST_F(CloudBackupSyncTest, APushThatCannotExportOrReadItsPassphraseReportsFailureAndWritesNothing)
{
    m_a.Storage->Put(QStringLiteral("tollgard.endpoints"), QStringLiteral("damaged"));
    EXPECT_FALSE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_a.Sync().LastReport().Outcome, CloudSyncOutcome::Failed);
    EXPECT_TRUE(Files().isEmpty());

    m_a.Storage->Put(QStringLiteral("tollgard.endpoints"), QStringLiteral("[]"));
    m_a.Storage->SetFailurePolicy([](auto, const QString& key) {
        return key == SynchronizableKeyStore::KeyName ? std::optional(QStringLiteral("keyring locked"))
                                                      : std::optional<QString>();
    });
    EXPECT_FALSE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    const auto report = m_a.Sync().LastReport();
    EXPECT_EQ(report.Outcome, CloudSyncOutcome::Failed);
    ASSERT_TRUE(report.Failure);
    EXPECT_TRUE(report.Failure->Message.startsWith(SyncTexts::CloudFailed(QString())));
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CloudBackupSyncTest, ARestoreOfADeviceWithEndpointsDoesNotReadTheCloud)
{
    m_b.AddEndpoint(QStringLiteral("mine"));
    // A folder that cannot be read: reading it fails.
    QFile notAFolder(Folder());
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    EXPECT_FALSE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_b.Sync().LastReport().Outcome, CloudSyncOutcome::NothingToDo);
    // An empty device does read it; the failure is reported, not raised.
    EXPECT_FALSE(WaitFor(m_a.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_EQ(m_a.Sync().LastReport().Outcome, CloudSyncOutcome::Failed);
}

// A pull whose folder fails or hangs says so, with the failure's kind, and
// raises nothing (nobody awaits the application's pulls).
TEST_F(CloudBackupSyncTest, AFailedPullIsReported)
{
    QFile notAFolder(Folder());
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    auto report = m_a.Sync().LastReport();
    EXPECT_EQ(report.Outcome, CloudSyncOutcome::Failed);
    EXPECT_EQ(report.Failure,
              Failure(FailureKind::Failed, SyncTexts::CloudFailed(Folder() + QStringLiteral(" is not a folder")),
                      UserText::Reason("cloud.notAFolder", {Folder()})));

    // A folder that never answers (a dead mount; here a file whose open
    // never returns) fails after the store's time limit.
    const QString hung = m_cloudDir.filePath(QStringLiteral("hung"));
    ASSERT_TRUE(QDir().mkpath(hung));
    const QByteArray fifo = QFile::encodeName(QDir(hung).filePath(QStringLiteral("tollgard-backup.bin")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto store = std::make_shared<UbiquitousValueStore>(
        std::make_shared<Preferences>(m_cloudDir.filePath(QStringLiteral("p.ini"))), std::chrono::milliseconds(500));
    store->SetFolder(hung);
    CloudBackupSyncService sync(m_a.Backup, m_a.Endpoints, m_a.Stores.CloudKey, store, m_a.Stores.Settings,
                                m_a.Stores.CloudBase);
    int reports = 0;
    QObject::connect(&sync.Notifier(), &CloudSyncNotifier::reported, [&reports] { ++reports; });
    EXPECT_FALSE(WaitFor(sync.TryPullIfNewerAsync(Tollgard::Core::Async::CancellationToken::None())));
    report = sync.LastReport();
    EXPECT_EQ(report.Outcome, CloudSyncOutcome::Failed);
    ASSERT_TRUE(report.Failure);
    EXPECT_EQ(report.Failure->Kind, FailureKind::TimedOut);
    EXPECT_EQ(reports, 1);
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
}

TEST_F(CloudBackupSyncTest, OverlappingRestoresImportOnce)
{
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    std::vector<QCoro::Task<bool>> restores;
    restores.push_back(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None()));
    restores.push_back(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None()));
    const auto results = WaitFor(WhenAll(std::move(restores)));
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_b.Names(), QStringList{"a1"});
}

// A copy is "not applied here" only while another device's push is the
// newest: the pushing device and a device that pulled it see none.
TEST_F(CloudBackupSyncTest, TellsACopyThisDeviceHasNotApplied)
{
    EXPECT_FALSE(WaitFor(m_a.Sync().HasUnappliedCloudCopyAsync()));
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_FALSE(WaitFor(m_a.Sync().HasUnappliedCloudCopyAsync()));
    EXPECT_TRUE(WaitFor(m_b.Sync().HasUnappliedCloudCopyAsync()));
    ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
    EXPECT_FALSE(WaitFor(m_b.Sync().HasUnappliedCloudCopyAsync()));
    // A revision whose blob went (cleared) is no copy.
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(Tollgard::Core::Async::CancellationToken::None())));
    WaitFor(m_a.Sync().ClearAsync(Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_FALSE(WaitFor(m_b.Sync().HasUnappliedCloudCopyAsync()));
}

// A cloud copy whose API token holds a line break (written by a device that
// did not refuse it) is neither imported nor merged: this device keeps what
// it has, and the report names the record and the field.
TEST_F(CloudBackupSyncTest, ACloudCopyWithALineBreakInATokenIsRefused)
{
    const auto none = Tollgard::Core::Async::CancellationToken::None();
    WaitFor(m_a.Credentials->AddApiKeyAsync(
        Credentials::ApiKeyCredential{QUuid::createUuid(), QStringLiteral("pve key"), "root@pam!t=x\r\nX-Other: 1"}));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(none)));
    const CloudSyncReport refused{
        CloudSyncOutcome::Unreadable,
        Failure(FailureKind::InvalidInput,
                QStringLiteral("The cloud copy was not merged: the API token of \"pve key\" contains a control "
                               "character (a line break, a tab or the like). Nothing was changed."))};

    // A device with nothing of its own, and one with changes to merge.
    for (const bool ownChanges : {false, true}) {
        if (ownChanges) {
            m_b.AddEndpoint(QStringLiteral("b1"));
        }
        const auto before = m_b.Storage->Snapshot();
        EXPECT_FALSE(WaitFor(m_b.Sync().TryPullIfNewerAsync(none))) << ownChanges;
        EXPECT_EQ(m_b.Sync().LastReport(), refused) << ownChanges;
        EXPECT_EQ(m_b.Storage->Snapshot(), before) << ownChanges;
        EXPECT_TRUE(WaitFor(m_b.Credentials->GetApiKeysAsync()).isEmpty());
    }
}

// A copy that does not open although it was sealed with this passphrase (a
// flipped byte, cut short, random bytes; its stamp stale or its own) is told
// as damaged, by name, and left as it is, while the others merge; a copy
// sealed with another passphrase is told as that.
TEST_F(CloudBackupSyncTest, ADamagedCopyIsToldApartFromAnotherPassphrase)
{
    const auto none = Tollgard::Core::Async::CancellationToken::None();
    m_a.AddEndpoint(QStringLiteral("a1"));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(none)));
    ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(none)));
    m_b.AddEndpoint(QStringLiteral("b1"));
    ASSERT_TRUE(WaitFor(m_b.Sync().PushAsync(none)));
    const QString bBlob = m_b.Stores.CloudStore->OwnBlobName();
    const QString bPath = QDir(Folder()).filePath(bBlob);
    QFile original(bPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray good = original.readAll();
    original.close();
    struct Damage {
        const char* name;
        std::function<QByteArray(QByteArray)> apply;
    };
    const Damage damages[] = {
        {"a flipped byte", [](QByteArray bytes) { return bytes[bytes.size() / 2] ^= 0x20, bytes; }},
        {"cut short", [](QByteArray bytes) { return bytes.left(bytes.size() / 3); }},
        {"random bytes", [](QByteArray bytes) { return QByteArray(bytes.size(), '\x5a'); }},
        {"cut below a header", [](QByteArray bytes) { return bytes.left(20); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        QFile file(bPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage.apply(good));
        file.close();
        const auto files = Files();
        m_a.AddEndpoint(QStringLiteral("a more"));
        EXPECT_TRUE(WaitFor(m_a.Sync().PushAsync(none)));
        const CloudSyncReport report = m_a.Sync().LastReport();
        EXPECT_EQ(report.Outcome, CloudSyncOutcome::Pushed);
        EXPECT_EQ(report.DamagedCopies, QStringList{bBlob});
        // The damaged copy is left as it is.
        EXPECT_EQ(Files().value(bBlob), files.value(bBlob));
        WaitFor(m_a.Endpoints->DeleteAsync(WaitFor(m_a.Endpoints->GetAllAsync()).last().Id));
    }
    // Back in one piece, it merges.
    QFile file(bPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(good);
    file.close();
    EXPECT_TRUE(WaitFor(m_a.Sync().TryPullIfNewerAsync(none)));
    EXPECT_TRUE(m_a.Sync().LastReport().DamagedCopies.isEmpty());
    EXPECT_TRUE(m_a.Names().contains(QStringLiteral("b1")));

    // B's passphrase changes: A's copy, which B's own copy no longer vouches
    // for, is told as sealed with another passphrase, not as damaged, and B
    // writes nothing.
    WaitFor(m_b.Sync().SetPassphraseAsync(QStringLiteral("B's new passphrase")));
    const auto files = Files();
    EXPECT_FALSE(WaitFor(m_b.Sync().PushAsync(none)));
    EXPECT_EQ(m_b.Sync().LastReport().Outcome, CloudSyncOutcome::WrongPassphrase);
    EXPECT_TRUE(m_b.Sync().LastReport().DamagedCopies.isEmpty());
    EXPECT_EQ(Files(), files);
}

// A folder of the layouts before versions: the single file of the first one,
// and another device's copy of the second with its stamp. Each is read once
// and merged (nothing dropped for being absent there), the single file goes
// once a copy holds what it held, and a deletion made afterwards stays,
// though the old device copy is still in the folder.
TEST_F(CloudBackupSyncTest, CopiesOfTheLayoutsBeforeVersionsAreReadOnceAndMerged)
{
    const auto none = Tollgard::Core::Async::CancellationToken::None();
    const QString passphrase = QStringLiteral("the user's passphrase");
    const auto write = [this](const QString& name, const QByteArray& content) {
        QDir().mkpath(Folder());
        QFile file(QDir(Folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // What an old device exported: x and y, then y changed and z added.
    SyncedDevice old(m_cloudDir.filePath(QStringLiteral("unused")), passphrase);
    old.AddEndpoint(QStringLiteral("x"));
    old.AddEndpoint(QStringLiteral("y"));
    write(QStringLiteral("tollgard-backup.bin"), WaitFor(old.Backup->ExportAsync(passphrase, none)));
    EndpointConfig y = WaitFor(old.Endpoints->GetAllAsync()).at(1);
    y.Url = QStringLiteral("changed");
    WaitFor(old.Endpoints->UpdateAsync(y));
    old.AddEndpoint(QStringLiteral("z"));
    const QByteArray blob = WaitFor(old.Backup->ExportAsync(passphrase, none));
    const QString device = QStringLiteral("0123456789abcdef0123");
    write(QStringLiteral("tollgard-backup.%1.bin").arg(device), blob);
    write(QStringLiteral("tollgard-backup.%1.revision").arg(device),
          QStringLiteral(R"({"Device":"%1","Sequence":3,"Seen":{"%1":3},"Digest":"%2"})")
              .arg(device, QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex()))
              .toUtf8());

    m_a.AddEndpoint(QStringLiteral("w"));
    EXPECT_TRUE(WaitFor(m_a.Sync().TryPullIfNewerAsync(none)));
    QStringList names = m_a.Names();
    names.sort();
    // y differs between the two old copies: both are kept.
    EXPECT_EQ(names, (QStringList{"w", "x", "y", "y (conflicting copy)", "z"}));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(none)));
    EXPECT_FALSE(Files().contains(QStringLiteral("tollgard-backup.bin")));

    // Read once: a deletion here is not undone by the old copy still there.
    WaitFor(m_a.Endpoints->DeleteAsync(WaitFor(m_a.Endpoints->GetAllAsync()).at(1).Id));
    ASSERT_TRUE(WaitFor(m_a.Sync().PushAsync(none)));
    EXPECT_FALSE(WaitFor(m_a.Sync().TryPullIfNewerAsync(none)));
    EXPECT_EQ(m_a.Names().size(), 4);
    // Another device takes in what A holds, and nothing more from the old copy.
    EXPECT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(none)));
    QStringList a = m_a.Names();
    QStringList b = m_b.Names();
    a.sort();
    b.sort();
    EXPECT_EQ(b, a);
}

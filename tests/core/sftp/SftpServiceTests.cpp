// The SFTP service against the loopback sshd (internal-sftp).
#include "core/async/WaitFor.h"
#include "core/common/PinMismatchMessage.h"
#include "core/sftp/SftpChannel.h"
#include "core/sftp/SftpService.h"

#include "tests/support/CutUpload.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SshTestBed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

#include <utility>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Sftp;
using namespace Tollgard::Tests;

namespace {

class SftpServiceTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        m_sshd = SshdFixture::Start();
        ASSERT_TRUE(m_sshd);
        // A folder the test account owns, inside the fixture's.
        m_folder = m_sshd->Directory() + QStringLiteral("/files");
        QDir().mkpath(m_folder);
        const struct passwd* account = ::getpwnam(SshdFixture::User);
        ASSERT_NE(account, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(m_folder).constData(), account->pw_uid, account->pw_gid), 0);
    }

    SftpTarget PasswordTarget(const QString& fingerprint)
    {
        const Endpoints::EndpointConfig endpoint = m_bed.PasswordEndpoint(*m_sshd);
        return {QStringLiteral("127.0.0.1"), m_sshd->Port(), QString(), Endpoints::AuthMethod::Identity,
                *endpoint.Auth.CredentialId, fingerprint};
    }
    SftpTarget Target() { return PasswordTarget(m_sshd->HostKeyFingerprint()); }

    // Connections to the server that are still established.
    int OpenConnections()
    {
        const ProcessOutput listed =
            RunProcess(QStringLiteral("/usr/bin/ss"),
                       {QStringLiteral("-Htn"), QStringLiteral("state"), QStringLiteral("established"),
                        QStringLiteral("( dport = :%1 )").arg(m_sshd->Port())});
        return static_cast<int>(listed.StdOut.count('\n'));
    }

    // Every name in the test folder, hidden ones included.
    QStringList FolderNames() const
    {
        return QDir(m_folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    SshTestBed m_bed;
    std::unique_ptr<SshdFixture> m_sshd;
    SftpService m_service{m_bed.Stores.Credentials};
    QString m_folder;
};

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

const UploadPlan Replace{true, false};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(SftpServiceTests, ListsDirectoriesFirstKeepingTheParentAndDroppingItself)
{
    for (const char* name : {"b_dir", "A_dir"}) {
        QDir(m_folder).mkpath(QString::fromLatin1(name));
    }
    for (const char* name : {"z.txt", "a.txt"}) {
        QFile file(m_folder + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    const SftpListResult listing =
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), m_folder, Async::CancellationToken::None()));
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    QStringList names;
    for (const SftpDirectoryEntry& entry : listing->Entries) {
        names << entry.Name;
    }
    EXPECT_EQ(names, (QStringList{"..", "A_dir", "b_dir", "a.txt", "z.txt"}));
    EXPECT_TRUE(listing->Entries.at(0).IsDirectory);
    EXPECT_FALSE(listing->Entries.at(3).IsDirectory);
    EXPECT_EQ(listing->Entries.at(3).Size, 5);

    const SftpListResult missing = Async::WaitFor(
        m_service.ListDirectoryAsync(Target(), m_folder + QStringLiteral("/nope"), Async::CancellationToken::None()));
    EXPECT_FALSE(missing.has_value());
    EXPECT_NE(FailedKind(missing), FailureKind::IdentityChanged);
    EXPECT_TRUE(FailedMessage(missing) && FailedMessage(missing)->contains(QStringLiteral("No such file")))
        << WhyFailed(missing);
    EXPECT_EQ(OpenConnections(), 0);
}

// A NUL in a path would cut it short in the library, and the folder before
// it would be listed (or a file there read or written): it is refused.
TEST_F(SftpServiceTests, APathWithANulIsRefused)
{
    QFile kept(m_folder + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    const QString cut = m_folder + QChar(u'\0') + QStringLiteral("/elsewhere");
    const UserText refused = UserText::Of("sftp.pathHasNul");

    const SftpListResult listing =
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), cut, Async::CancellationToken::None()));
    EXPECT_FALSE(listing.has_value());
    EXPECT_FALSE(listing.has_value());
    EXPECT_EQ(FailedKind(listing), FailureKind::InvalidInput);
    EXPECT_EQ(FailedStatement(listing), refused);
    const SftpDownloadResult download = Async::WaitFor(m_service.DownloadAsync(
        Target(), m_folder + QStringLiteral("/kept.txt") + QChar(u'\0'), {}, Async::CancellationToken::None()));
    EXPECT_FALSE(download.has_value());
    EXPECT_EQ(FailedStatement(download), refused);
    QBuffer content;
    content.setData("new");
    content.open(QIODevice::ReadOnly);
    const SftpUploadResult upload = Async::WaitFor(m_service.UploadAsync(
        Target(), content, m_folder + QStringLiteral("/kept.txt") + QChar(u'\0') + QStringLiteral(".x"), Replace, {},
        Async::CancellationToken::None()));
    EXPECT_FALSE(upload.Outcome.has_value());
    EXPECT_EQ(ReadFile(m_folder + QStringLiteral("/kept.txt")), "kept");
    EXPECT_EQ(FolderNames(), QStringList{QStringLiteral("kept.txt")});
}

// A link to a folder lists as the folder it leads to (/bin and /lib on many
// systems); a link to a file or to nothing stays a file. An empty path lists
// the login's home folder and names it.
TEST_F(SftpServiceTests, LinksToFoldersAreFoldersAndAnEmptyPathIsHome)
{
    QDir(m_folder).mkpath(QStringLiteral("real"));
    QFile file(m_folder + QStringLiteral("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("/real"), m_folder + QStringLiteral("/to-folder")));
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("/file.txt"), m_folder + QStringLiteral("/to-file")));
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("/nowhere"), m_folder + QStringLiteral("/dangling")));

    const SftpListResult listing =
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), m_folder, Async::CancellationToken::None()));
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    EXPECT_EQ(listing->Path, m_folder);
    QStringList folders;
    QStringList files;
    for (const SftpDirectoryEntry& entry : listing->Entries) {
        (entry.IsDirectory ? folders : files) << entry.Name;
    }
    EXPECT_EQ(folders, (QStringList{"..", "real", "to-folder"}));
    EXPECT_EQ(files, (QStringList{"dangling", "file.txt", "to-file"}));

    const struct passwd* account = ::getpwnam(SshdFixture::User);
    ASSERT_NE(account, nullptr);
    const QString home = QFileInfo(QFile::decodeName(account->pw_dir)).canonicalFilePath();
    const SftpListResult homeListing =
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), QString(), Async::CancellationToken::None()));
    ASSERT_TRUE(homeListing.has_value()) << WhyFailed(homeListing);
    EXPECT_EQ(homeListing->Path, home.isEmpty() ? QStringLiteral("/") : home);
}

TEST_F(SftpServiceTests, TwentyMegabytesUpAndDownArriveIntact)
{
    const QByteArray content = RandomBytes(20 * 1024 * 1024 + 13);
    QTemporaryDir local;
    QFile source(local.filePath(QStringLiteral("source.bin")));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(content);
    source.seek(0);
    const QString remote = m_folder + QStringLiteral("/big.bin");

    QList<double> upProgress;
    const SftpUploadResult uploaded = Async::WaitFor(m_service.UploadAsync(
        Target(), source, remote, Replace, [&](double f) { upProgress << f; }, Async::CancellationToken::None()));
    ASSERT_TRUE(uploaded.Outcome.has_value()) << WhyFailed(uploaded.Outcome);
    EXPECT_TRUE(source.isOpen());
    QFile stored(remote);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == content);
    ASSERT_FALSE(upProgress.isEmpty());
    EXPECT_DOUBLE_EQ(upProgress.last(), 1.0);

    QList<double> downProgress;
    const SftpDownloadResult downloaded = Async::WaitFor(m_service.DownloadAsync(
        Target(), remote, [&](double f) { downProgress << f; }, Async::CancellationToken::None()));
    ASSERT_TRUE(downloaded.has_value()) << WhyFailed(downloaded);
    EXPECT_TRUE(ValueOf(downloaded) == content);
    ASSERT_FALSE(downProgress.isEmpty());
    EXPECT_TRUE(std::is_sorted(downProgress.begin(), downProgress.end()));
    EXPECT_DOUBLE_EQ(downProgress.last(), 1.0);

    QFile sink(local.filePath(QStringLiteral("sink.bin")));
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    const Result<> streamed =
        Async::WaitFor(m_service.DownloadToAsync(Target(), remote, sink, {}, Async::CancellationToken::None()));
    ASSERT_TRUE(streamed.has_value()) << WhyFailed(streamed);
    sink.close();
    ASSERT_TRUE(sink.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sink.readAll() == content);
    EXPECT_EQ(OpenConnections(), 0);
}

TEST_F(SftpServiceTests, EmptyAndOddSizedFiles)
{
    // Sizes around the read block, and a file that is not a whole number of blocks.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), SftpChannel::ReadBlock, SftpChannel::ReadBlock + 1,
                                 SftpChannel::ReadBlock * SftpChannel::ReadsInFlight * 2 + 5}) {
        const QByteArray content = RandomBytes(size);
        const QString remote = m_folder + QStringLiteral("/sized.bin");
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        QList<double> progress;
        const SftpUploadResult uploaded = Async::WaitFor(m_service.UploadAsync(
            Target(), source, remote, Replace, [&](double f) { progress << f; }, Async::CancellationToken::None()));
        ASSERT_TRUE(uploaded.Outcome.has_value()) << size;
        EXPECT_EQ(progress.isEmpty(), size == 0) << size;
        QList<double> downProgress;
        const SftpDownloadResult downloaded = Async::WaitFor(m_service.DownloadAsync(
            Target(), remote, [&](double f) { downProgress << f; }, Async::CancellationToken::None()));
        ASSERT_TRUE(downloaded.has_value()) << size;
        EXPECT_TRUE(ValueOf(downloaded) == content) << size;
        EXPECT_EQ(downProgress.isEmpty(), size == 0) << size;
    }
}

TEST_F(SftpServiceTests, CancelingStopsARunningTransferAndClosesTheConnection)
{
    const QString remote = m_folder + QStringLiteral("/big.bin");
    {
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RandomBytes(8 * 1024 * 1024));
    }
    Async::CancellationTokenSource cancel;
    int reports = 0;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // Progress runs on the transfer's thread; the first report cancels.
    const SftpProgress progress = [&](double) {
        if (++reports == 1) {
            cancel.Cancel();
        }
    };
    EXPECT_THROW(Async::WaitFor(m_service.DownloadToAsync(Target(), remote, sink, progress, cancel.Token())),
                 Async::OperationCanceledError);
    EXPECT_LT(sink.size(), 8 * 1024 * 1024);
    EXPECT_EQ(OpenConnections(), 0);
}

// A server that stops answering in the middle of a transfer (its session
// process stopped, the connection left up): the transfer ends after the
// stall limit with a text that says so, an upload adds that the remote file
// may be incomplete, and the caller's cancel ends it within moments.
TEST_F(SftpServiceTests, AServerThatStopsAnsweringEndsTheTransfer)
{
    const QString remote = m_folder + QStringLiteral("/big.bin");
    {
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RandomBytes(64 * 1024 * 1024));
    }
    SftpService stalling{m_bed.Stores.Credentials, std::chrono::milliseconds(2000)};
    QList<qint64> stopped;
    // Runs on the transfer's thread at its first progress.
    auto stopServer = [&] {
        if (stopped.isEmpty()) {
            stopped = m_sshd->SessionProcesses();
            for (qint64 pid : stopped) {
                ::kill(static_cast<pid_t>(pid), SIGSTOP);
            }
        }
    };
    auto release = [&] {
        for (qint64 pid : std::exchange(stopped, {})) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        }
    };

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QElapsedTimer clock;
    clock.start();
    const Result<> download = Async::WaitFor(stalling.DownloadToAsync(
        Target(), remote, sink, [&](double) { stopServer(); }, Async::CancellationToken::None()));
    EXPECT_FALSE(stopped.isEmpty());
    release();
    EXPECT_FALSE(download.has_value());
    EXPECT_EQ(FailedMessage(download), QStringLiteral("The SFTP server did not answer within 2 seconds."));
    EXPECT_EQ(FailedKind(download), FailureKind::TimedOut);
    // Connect, the first block and the two seconds' stall: a hung transfer
    // would take far longer than this.
    EXPECT_LT(clock.elapsed(), 60'000) << "the stalled download took that long to end";

    QFile source(remote);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const SftpUploadResult upload = Async::WaitFor(stalling.UploadAsync(
        Target(), source, m_folder + QStringLiteral("/copy.bin"), Replace, [&](double) { stopServer(); },
        Async::CancellationToken::None()));
    release();
    EXPECT_FALSE(upload.Outcome.has_value());
    EXPECT_EQ(FailedMessage(upload.Outcome), QStringLiteral("The SFTP server did not answer within 2 seconds."));
    // The partial copy went over a connection of its own.
    EXPECT_EQ(upload.Upload, UploadReport{});
    EXPECT_EQ(FolderNames(), QStringList({QStringLiteral("big.bin")}));

    // The long default limit: only the cancel can end it.
    Async::CancellationTokenSource cancel;
    QElapsedTimer sinceCancel;
    source.seek(0);
    auto cancelled = m_service.UploadAsync(
        Target(), source, m_folder + QStringLiteral("/copy.bin"), Replace,
        [&](double) {
            if (stopped.isEmpty()) {
                stopServer();
                sinceCancel.start();
                cancel.Cancel();
            }
        },
        cancel.Token());
    const SftpUploadResult cancelledResult = Async::WaitFor(std::move(cancelled));
    release();
    EXPECT_FALSE(cancelledResult.Outcome.has_value());
    // Ended by the cancel, not by the thirty seconds' stall limit.
    EXPECT_EQ(FailedKind(cancelledResult.Outcome), FailureKind::Cancelled) << WhyFailed(cancelledResult.Outcome);
    EXPECT_EQ(cancelledResult.Upload, UploadReport{});
    // Within moments, plus the cleanup's own connection on a loaded machine.
    EXPECT_LT(sinceCancel.elapsed(), 25'000) << "the cancelled upload took that long to end";
    EXPECT_EQ(FolderNames(), QStringList({QStringLiteral("big.bin")}));
    EXPECT_EQ(OpenConnections(), 0);
}

// The server's session ends in the middle of a transfer (its processes
// killed, as a host that reboots or drops the connection): the transfer says
// the connection was lost, not that the host reported an error.
TEST_F(SftpServiceTests, ASessionDroppedMidTransferIsALostConnection)
{
    const QString remote = m_folder + QStringLiteral("/big.bin");
    {
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RandomBytes(64 * 1024 * 1024));
    }
    bool dropped = false;
    // Runs on the transfer's thread at its first progress.
    auto drop = [&](double) {
        if (!std::exchange(dropped, true)) {
            for (qint64 pid : m_sshd->SessionProcesses()) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
    };
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const Result<> download =
        Async::WaitFor(m_service.DownloadToAsync(Target(), remote, sink, drop, Async::CancellationToken::None()));
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(download.has_value());
    EXPECT_EQ(FailedKind(download), FailureKind::ConnectionLost) << WhyFailed(download);

    dropped = false;
    QFile source(remote);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const SftpUploadResult upload = Async::WaitFor(m_service.UploadAsync(
        Target(), source, m_folder + QStringLiteral("/copy.bin"), Replace, drop, Async::CancellationToken::None()));
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(upload.Outcome.has_value());
    EXPECT_EQ(FailedKind(upload.Outcome), FailureKind::ConnectionLost) << WhyFailed(upload.Outcome);
    EXPECT_EQ(OpenConnections(), 0);
}

// An upload over an existing file goes under a temporary name and is renamed
// over it only when complete: a cancel or a broken connection in the middle
// leaves the old file byte for byte and no temporary file; a cancel that comes
// once every byte is on the server keeps the complete upload.
TEST_F(SftpServiceTests, UploadsNeverDestroyTheFileTheyReplace)
{
    const QString remote = m_folder + QStringLiteral("/old.bin");
    const QByteArray old = RandomBytes(1000);
    const QByteArray replacement = RandomBytes(24 * 1024 * 1024 + 7);
    QBuffer source;
    source.setData(replacement);
    source.open(QIODevice::ReadOnly);
    enum class Stop { Cancel, CutConnection, CancelAtTheEnd };
    for (const Stop stop : {Stop::Cancel, Stop::CutConnection, Stop::CancelAtTheEnd}) {
        SCOPED_TRACE(static_cast<int>(stop));
        {
            QFile file(remote);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(old);
        }
        source.seek(0);
        Async::CancellationTokenSource cancel;
        bool stopped = false;
        // Runs on the transfer's thread.
        const SftpProgress progress = [&](double fraction) {
            if (stopped || (stop == Stop::CancelAtTheEnd && fraction < 1.0)) {
                return;
            }
            stopped = true;
            if (stop == Stop::CutConnection) {
                for (qint64 pid : m_sshd->SessionProcesses()) {
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                }
            } else {
                cancel.Cancel();
            }
        };
        const SftpUploadResult result =
            Async::WaitFor(m_service.UploadAsync(Target(), source, remote, Replace, progress, cancel.Token()));
        EXPECT_TRUE(stopped);
        EXPECT_EQ(result.Upload, UploadReport{});
        EXPECT_EQ(FolderNames(), QStringList({QStringLiteral("old.bin")}));
        if (stop == Stop::CancelAtTheEnd) {
            EXPECT_TRUE(result.Outcome.has_value()) << WhyFailed(result.Outcome);
            EXPECT_TRUE(ReadFile(remote) == replacement);
        } else {
            EXPECT_FALSE(result.Outcome.has_value());
            EXPECT_TRUE(ReadFile(remote) == old);
        }
    }
    EXPECT_EQ(OpenConnections(), 0);
}

// The child of the test below: an upload of a file of the size given, held
// for good once a third is sent, until the parent kills this process.
TEST(SftpCutUpload, DISABLED_UploadUntilKilled)
{
    TestStores stores;
    const QUuid identity = QUuid::createUuid();
    stores.AddIdentity({identity, QStringLiteral("test account"), CutUpload::Setting(QStringLiteral("USER")),
                        QString::fromLatin1(SshdFixture::Password)});
    SftpService service(stores.Credentials);
    const SftpTarget target{QStringLiteral("127.0.0.1"),
                            CutUpload::Setting(QStringLiteral("PORT")).toInt(),
                            QString(),
                            Endpoints::AuthMethod::Identity,
                            identity,
                            CutUpload::Setting(QStringLiteral("PIN"))};
    QByteArray content = CutUpload::Content();
    QBuffer source(&content);
    source.open(QIODevice::ReadOnly);
    const SftpUploadResult ended =
        Async::WaitFor(service.UploadAsync(target, source, CutUpload::Setting(QStringLiteral("PATH")), Replace,
                                           CutUpload::HoldingProgress(), Async::CancellationToken::None()));
    ADD_FAILURE() << "the upload ended: " << WhyFailed(ended.Outcome);
}

// An upload cut off by a killed application leaves its temporary file and
// the old file as it was. The next upload into the folder, and the next
// listing of it, remove such a file once it is older than a day; another
// device's upload that is still being written, and another application's
// temporary file, stay.
TEST_F(SftpServiceTests, AnUploadCutOffByAKilledProcessIsRemovedByTheNextUpload)
{
    const QString remote = m_folder + QStringLiteral("/target.bin");
    const QByteArray old = RandomBytes(1000);
    {
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QString leftover = CutUpload::KillMidway(QStringLiteral("SftpCutUpload.DISABLED_UploadUntilKilled"),
                                                   {{QStringLiteral("USER"), m_sshd->UserName()},
                                                    {QStringLiteral("PORT"), QString::number(m_sshd->Port())},
                                                    {QStringLiteral("PIN"), m_sshd->HostKeyFingerprint()},
                                                    {QStringLiteral("PATH"), remote},
                                                    {QStringLiteral("SIZE"), QString::number(24 * 1024 * 1024)}},
                                                   m_folder);
    ASSERT_FALSE(leftover.isEmpty());
    const QString name = QFileInfo(leftover).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral(".target.bin.tollgard-")) && name.endsWith(QStringLiteral(".part")))
        << name.toStdString();
    EXPECT_TRUE(ReadFile(remote) == old);

    // A fresh one is another device's upload in progress; an old one without
    // the mark is another application's.
    const QString running = QStringLiteral(".other.bin.tollgard-0badc0de.part");
    const QString foreign = QStringLiteral(".target.bin.1f2e3d4c.part");
    for (const QString& other : {running, foreign}) {
        QFile file(m_folder + QLatin1Char('/') + other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    ASSERT_TRUE(CutUpload::Age(m_folder + QLatin1Char('/') + foreign, 48));

    // Within the day, the leftover is taken for an upload still running.
    QBuffer source;
    source.setData("new content");
    source.open(QIODevice::ReadOnly);
    ASSERT_TRUE(
        Async::WaitFor(m_service.UploadAsync(Target(), source, remote, Replace, {}, Async::CancellationToken::None()))
            .Outcome.has_value());
    EXPECT_TRUE(FolderNames().contains(name));

    ASSERT_TRUE(CutUpload::Age(leftover, 25));
    source.seek(0);
    const SftpUploadResult next =
        Async::WaitFor(m_service.UploadAsync(Target(), source, remote, Replace, {}, Async::CancellationToken::None()));
    EXPECT_TRUE(next.Outcome.has_value()) << WhyFailed(next.Outcome);
    EXPECT_EQ(ReadFile(remote), QByteArray("new content"));
    EXPECT_EQ(FolderNames(), (QStringList{running, foreign, QStringLiteral("target.bin")}));

    // A listing removes one too, and does not show it.
    const QString listedAway = QStringLiteral(".notes.txt.tollgard-12345678.part");
    {
        QFile file(m_folder + QLatin1Char('/') + listedAway);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cut");
    }
    ASSERT_TRUE(CutUpload::Age(m_folder + QLatin1Char('/') + listedAway, 25));
    const SftpListResult listing =
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), m_folder, Async::CancellationToken::None()));
    ASSERT_TRUE(listing.has_value());
    QStringList listed;
    for (const SftpDirectoryEntry& entry : listing->Entries) {
        listed.append(entry.Name);
    }
    EXPECT_FALSE(listed.contains(listedAway));
    EXPECT_TRUE(listed.contains(running));
    EXPECT_EQ(FolderNames(), (QStringList{running, foreign, QStringLiteral("target.bin")}));
}

// Nothing is sent over a file the plan does not replace; a folder that
// refuses the temporary file is told apart, and the in-place plan writes
// straight into the file.
TEST_F(SftpServiceTests, UploadRefusalsSayWhyAndSendNothing)
{
    const QString remote = m_folder + QStringLiteral("/kept.txt");
    {
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    }
    QBuffer content;
    content.setData("new");
    content.open(QIODevice::ReadOnly);
    const SftpUploadResult kept = Async::WaitFor(
        m_service.UploadAsync(Target(), content, remote, UploadPlan{}, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(kept.Outcome.has_value());
    EXPECT_EQ(kept.Upload.Refusal, UploadRefusal::Exists);
    EXPECT_EQ(ReadFile(remote), QByteArray("old"));

    // The folder takes no new names; the file itself stays writable.
    ASSERT_TRUE(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther));
    content.seek(0);
    const SftpUploadResult refused =
        Async::WaitFor(m_service.UploadAsync(Target(), content, remote, Replace, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(refused.Outcome.has_value());
    EXPECT_EQ(refused.Upload.Refusal, UploadRefusal::TemporaryRefused);
    EXPECT_TRUE(FailedMessage(refused.Outcome) &&
                FailedMessage(refused.Outcome)->contains(QStringLiteral("Permission denied")))
        << WhyFailed(refused.Outcome);
    EXPECT_EQ(ReadFile(remote), QByteArray("old"));

    content.seek(0);
    const SftpUploadResult direct = Async::WaitFor(
        m_service.UploadAsync(Target(), content, remote, UploadPlan{true, true}, {}, Async::CancellationToken::None()));
    EXPECT_TRUE(direct.Outcome.has_value()) << WhyFailed(direct.Outcome);
    EXPECT_EQ(ReadFile(remote), QByteArray("new"));
    EXPECT_EQ(FolderNames(), QStringList({QStringLiteral("kept.txt")}));
}

// A write the server answers with a failure status (/dev/full's ENOSPC,
// which OpenSSH can only call a failure) is the server's error, not an
// unreadable answer; a folder where the file should go is said as such.
TEST_F(SftpServiceTests, RefusedWritesAndFoldersStateTheirReasons)
{
    QBuffer content;
    content.setData(QByteArray(100'000, 'f'));
    content.open(QIODevice::ReadOnly);
    const QString full = QStringLiteral("/dev/full");
    const SftpUploadResult refused = Async::WaitFor(
        m_service.UploadAsync(Target(), content, full, UploadPlan{true, true}, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(refused.Outcome.has_value());
    EXPECT_EQ(FailedKind(refused.Outcome), FailureKind::HostError) << WhyFailed(refused.Outcome);
    EXPECT_EQ(FailedStatement(refused.Outcome), UserText::Reason("sftp.writeFailed", {full}));

    content.seek(0);
    const SftpUploadResult folder = Async::WaitFor(
        m_service.UploadAsync(Target(), content, m_folder, UploadPlan{}, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(folder.Outcome.has_value());
    EXPECT_EQ(FailedKind(folder.Outcome), FailureKind::InvalidInput);
    EXPECT_EQ(FailedStatement(folder.Outcome), UserText::Of("files.targetIsFolder", {m_folder}));
}

// ssh-keygen -l prints the pin after "SHA256:"; copied that way it still
// matches. With no pin at all nothing "changed": the text says that no
// fingerprint was confirmed.
TEST_F(SftpServiceTests, PinForms)
{
    QBuffer content;
    content.setData("sent");
    content.open(QIODevice::ReadOnly);
    const SftpUploadResult prefixed = Async::WaitFor(
        m_service.UploadAsync(PasswordTarget(QStringLiteral("SHA256:") + m_sshd->HostKeyFingerprint()), content,
                              m_folder + QStringLiteral("/x"), Replace, {}, Async::CancellationToken::None()));
    EXPECT_TRUE(prefixed.Outcome.has_value()) << WhyFailed(prefixed.Outcome);

    content.seek(0);
    const SftpUploadResult none =
        Async::WaitFor(m_service.UploadAsync(PasswordTarget(QString()), content, m_folder + QStringLiteral("/y"),
                                             Replace, {}, Async::CancellationToken::None()));
    EXPECT_EQ(FailedKind(none.Outcome), FailureKind::IdentityChanged);
    EXPECT_EQ(FailedMessage(none.Outcome),
              QStringLiteral("No fingerprint has been confirmed for this server; it presented ") +
                  m_sshd->HostKeyFingerprint() + QStringLiteral(". Confirm its fingerprint before connecting."));
}

TEST_F(SftpServiceTests, AWrongPinIsRefusedBeforeAnyLoginAttempt)
{
    const QString real = m_sshd->HostKeyFingerprint();
    QString caseFlipped = real;
    for (QChar& c : caseFlipped) {
        if (c.isLetter()) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
            break;
        }
    }
    for (const QString& pin : {caseFlipped, QString(), real + QLatin1Char('=')}) {
        SCOPED_TRACE(pin.toStdString());
        QBuffer content;
        content.setData("never sent");
        content.open(QIODevice::ReadOnly);
        const SftpUploadResult result =
            Async::WaitFor(m_service.UploadAsync(PasswordTarget(pin), content, m_folder + QStringLiteral("/x"), Replace,
                                                 {}, Async::CancellationToken::None()));
        EXPECT_FALSE(result.Outcome.has_value());
        EXPECT_EQ(FailedKind(result.Outcome), FailureKind::IdentityChanged);
        EXPECT_EQ(FailedMessage(result.Outcome), PinMismatchMessage(pin, real));
        EXPECT_EQ(FailedStatement(result.Outcome), PinMismatchStatement(pin, real));
        EXPECT_EQ(FailedStage(result.Outcome), FailureStage::Identity);
    }
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("/x")));
    ASSERT_TRUE(m_sshd->WaitForLog(QStringLiteral("[preauth]")));
    // Not even the user name reached the server.
    EXPECT_FALSE(m_sshd->Log().contains(QString::fromLatin1(SshdFixture::User))) << m_sshd->Log().toStdString();
    EXPECT_EQ(OpenConnections(), 0);
}

// With every category at debug level, a refused password and a host key that
// differs from the confirmed one are logged, and no password is.
TEST_F(SftpServiceTests, LogsFailuresButNoPassword)
{
    LogCapture log;
    const QString wrong = QStringLiteral("Wrong-sftp-pw-9913");
    EXPECT_TRUE(
        Async::WaitFor(m_service.ListDirectoryAsync(Target(), m_folder, Async::CancellationToken::None())).has_value());
    const Endpoints::EndpointConfig refused = m_bed.PasswordEndpoint(*m_sshd, wrong);
    EXPECT_FALSE(Async::WaitFor(m_service.ListDirectoryAsync({QStringLiteral("127.0.0.1"), m_sshd->Port(), QString(),
                                                              Endpoints::AuthMethod::Identity,
                                                              *refused.Auth.CredentialId, m_sshd->HostKeyFingerprint()},
                                                             m_folder, Async::CancellationToken::None()))
                     .has_value());
    const QString stale = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(FailedKind(Async::WaitFor(
                  m_service.ListDirectoryAsync(PasswordTarget(stale), m_folder, Async::CancellationToken::None()))),
              FailureKind::IdentityChanged);

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.ftp: SFTP to 127.0.0.1 port %1 failed").arg(m_sshd->Port())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("differs from the confirmed ") + stale)) << text.toStdString();
    for (const QString& secret : {QString::fromLatin1(SshdFixture::Password), wrong}) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
}

TEST_F(SftpServiceTests, LoginOutcomes)
{
    // The identity's own user name logs in, whatever the target names.
    SftpTarget target = Target();
    target.Username = QStringLiteral("someone-else");
    const SftpListResult identity =
        Async::WaitFor(m_service.ListDirectoryAsync(target, m_folder, Async::CancellationToken::None()));
    EXPECT_TRUE(identity.has_value()) << WhyFailed(identity);

    // A key, with the user name from the target.
    const Endpoints::EndpointConfig keyEndpoint = m_bed.KeyEndpoint(*m_sshd);
    SftpTarget keyTarget{QStringLiteral("127.0.0.1"),
                         m_sshd->Port(),
                         QString::fromLatin1(SshdFixture::User),
                         Endpoints::AuthMethod::SshKey,
                         *keyEndpoint.Auth.CredentialId,
                         m_sshd->HostKeyFingerprint()};
    const SftpListResult key =
        Async::WaitFor(m_service.ListDirectoryAsync(keyTarget, m_folder, Async::CancellationToken::None()));
    EXPECT_TRUE(key.has_value()) << WhyFailed(key);

    // A rejected password is a failed result, not a mismatch.
    const Endpoints::EndpointConfig wrong = m_bed.PasswordEndpoint(*m_sshd, QStringLiteral("wrong"));
    const SftpListResult rejected = Async::WaitFor(m_service.ListDirectoryAsync(
        {QStringLiteral("127.0.0.1"), m_sshd->Port(), QString(), Endpoints::AuthMethod::Identity,
         *wrong.Auth.CredentialId, m_sshd->HostKeyFingerprint()},
        m_folder, Async::CancellationToken::None()));
    EXPECT_FALSE(rejected.has_value());
    EXPECT_TRUE(FailedMessage(rejected) && !FailedMessage(rejected)->isEmpty());
    EXPECT_EQ(FailedKind(rejected), FailureKind::LoginRefused);
    EXPECT_EQ(FailedStage(rejected), FailureStage::Login);

    // Unusable credentials and targets are raised before anything is sent.
    keyTarget.Username = QStringLiteral("  ");
    EXPECT_THROW(Async::WaitFor(m_service.ListDirectoryAsync(keyTarget, m_folder, Async::CancellationToken::None())),
                 InvalidOperationError);
    SftpTarget unknown = Target();
    unknown.CredentialId = QUuid::createUuid();
    EXPECT_THROW(Async::WaitFor(m_service.ListDirectoryAsync(unknown, m_folder, Async::CancellationToken::None())),
                 InvalidOperationError);
    SftpTarget badPort = Target();
    badPort.Port = 70000;
    EXPECT_THROW(Async::WaitFor(m_service.ListDirectoryAsync(badPort, m_folder, Async::CancellationToken::None())),
                 ArgumentError);

    // The caller's cancellation is raised, and leaves no connection behind.
    Async::CancellationTokenSource cancel;
    cancel.Cancel();
    EXPECT_THROW(Async::WaitFor(m_service.ListDirectoryAsync(Target(), m_folder, cancel.Token())),
                 Async::OperationCanceledError);
    EXPECT_EQ(OpenConnections(), 0);
}

} // namespace

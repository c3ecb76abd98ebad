#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/crypto/Random.h"
#include "core/smb/SmbClientService.h"
#include "tests/support/CutUpload.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SambaFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Smb;
using Tollgard::Tests::FailedKind;
using Tollgard::Tests::FailedMessage;
using Tollgard::Tests::FailedStage;
using Tollgard::Tests::FailedStatement;
using Tollgard::Tests::WhyFailed;
using Tollgard::Tests::CutUpload;
using Tollgard::Tests::SambaFixture;

namespace {

const QString Host = QStringLiteral("127.0.0.1");
const QString User = QString::fromLatin1(SambaFixture::User);
const QString Password = QString::fromLatin1(SambaFixture::Password);
const QString Share = QString::fromLatin1(SambaFixture::Share);

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SmbAgainstSamba : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SAMBA();
        m_samba = SambaFixture::Start(Options());
        ASSERT_NE(m_samba, nullptr);
    }
    virtual SambaFixture::Options Options() const { return {}; }

    QString Local(const QString& name) const { return m_samba->ShareDirectory() + QLatin1Char('/') + name; }

    SmbListResult List(const QString& path, const QString& password = Password, const QString& share = Share)
    {
        return Async::WaitFor(
            m_service.ListDirectoryAsync(SmbConnection{Host, m_samba->Port(), share, User, password, QString()}, path,
                                         Async::CancellationToken::None()));
    }
    SmbDownloadResult Download(const QString& path, SmbProgress progress = {})
    {
        return Async::WaitFor(
            m_service.DownloadAsync(SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()}, path,
                                    progress, Async::CancellationToken::None()));
    }
    SmbTransferResult Upload(const QString& path, const QByteArray& data, SmbProgress progress = {})
    {
        return Async::WaitFor(
            m_service.UploadAsync(SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()}, path, data,
                                  progress, Async::CancellationToken::None()));
    }

    std::unique_ptr<SambaFixture> m_samba;
    SmbClientService m_service{std::chrono::seconds(5)};
};

TEST_F(SmbAgainstSamba, ListsDownloadsAndUploadsByteForByte)
{
    const QByteArray original = Crypto::RandomBytes(3'000'000);
    WriteFile(Local(QStringLiteral("big.bin")), original);
    QDir(m_samba->ShareDirectory()).mkpath(QStringLiteral("docs/sub"));
    WriteFile(Local(QStringLiteral("docs/sub/note.txt")), "note");

    const SmbListResult root = List(QString());
    ASSERT_TRUE(root.Entries.has_value()) << WhyFailed(root.Entries);
    ASSERT_TRUE(root.Entries.has_value());
    QList<SmbDirectoryEntry> sorted = *root.Entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    EXPECT_EQ(sorted, (QList<SmbDirectoryEntry>{{QStringLiteral("big.bin"), false, 3'000'000},
                                                {QStringLiteral("docs"), true, std::nullopt}}));

    QList<double> reports;
    const SmbDownloadResult down = Download(QStringLiteral("/big.bin"), [&](double p) { reports << p; });
    ASSERT_TRUE(down.Data.has_value()) << WhyFailed(down.Data);
    EXPECT_TRUE(down.Data == original);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), 1.0);

    const QByteArray upload = Crypto::RandomBytes(5 * 1024 * 1024);
    const SmbTransferResult up = Upload(QStringLiteral("docs\\sub\\up.bin"), upload);
    ASSERT_TRUE(up.Outcome.has_value()) << WhyFailed(up.Outcome);
    EXPECT_TRUE(ReadFile(Local(QStringLiteral("docs/sub/up.bin"))) == upload);
}

} // namespace

namespace {

TEST_F(SmbAgainstSamba, ListsEveryEntryOfALargeDirectory)
{
    QDir(m_samba->ShareDirectory()).mkpath(QStringLiteral("many"));
    for (int i = 0; i < 2000; ++i)
        WriteFile(Local(QStringLiteral("many/file-with-a-longish-name-%1.txt").arg(i, 4, 10, QLatin1Char('0'))), "x");
    const SmbListResult listed = List(QStringLiteral("many"));
    ASSERT_TRUE(listed.Entries.has_value()) << WhyFailed(listed.Entries);
    ASSERT_EQ(listed.Entries->size(), 2000);
    QSet<QString> names;
    for (const auto& entry : *listed.Entries)
        names.insert(entry.Name);
    EXPECT_EQ(names.size(), 2000);
    EXPECT_TRUE(names.contains(QStringLiteral("file-with-a-longish-name-1999.txt")));
}

TEST_F(SmbAgainstSamba, PathsAreNormalisedAndEmptyFoldersListEmpty)
{
    QDir(m_samba->ShareDirectory()).mkpath(QStringLiteral("docs/sub"));
    QDir(m_samba->ShareDirectory()).mkpath(QStringLiteral("empty"));
    WriteFile(Local(QStringLiteral("docs/sub/a.txt")), "abc");
    const struct {
        const char* path;
        const char* firstName;
    } cases[] = {{"", "docs"}, {"//\\", "docs"}, {"/docs/", "sub"}, {"docs/sub/", "a.txt"}, {"\\docs\\sub", "a.txt"}};
    for (const auto& c : cases) {
        const SmbListResult listed = List(QString::fromUtf8(c.path));
        ASSERT_TRUE(listed.Entries.has_value()) << c.path << ": " << WhyFailed(listed.Entries);
        QStringList names;
        for (const auto& e : *listed.Entries)
            names << e.Name;
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.firstName))) << c.path;
    }
    const SmbListResult empty = List(QStringLiteral("empty"));
    EXPECT_TRUE(empty.Entries.has_value());
    EXPECT_EQ(empty.Entries, QList<SmbDirectoryEntry>());
}

TEST_F(SmbAgainstSamba, EmptyFilesTravelBothWays)
{
    WriteFile(Local(QStringLiteral("empty.txt")), {});
    int downloadReports = 0;
    const SmbDownloadResult down = Download(QStringLiteral("empty.txt"), [&](double) { ++downloadReports; });
    EXPECT_TRUE(down.Data.has_value());
    EXPECT_EQ(down.Data, QByteArray(""));
    EXPECT_EQ(downloadReports, 0);

    WriteFile(Local(QStringLiteral("old.txt")), "old content");
    QList<double> reports;
    const SmbTransferResult up = Upload(QStringLiteral("old.txt"), {}, [&](double p) { reports << p; });
    EXPECT_TRUE(up.Outcome.has_value());
    EXPECT_EQ(reports, QList<double>{1.0});
    EXPECT_EQ(QFileInfo(Local(QStringLiteral("old.txt"))).size(), 0);

    // Replacing content that was longer leaves nothing of it behind.
    WriteFile(Local(QStringLiteral("old.txt")), QByteArray(300'000, 'o'));
    EXPECT_TRUE(Upload(QStringLiteral("old.txt"), "new").Outcome.has_value());
    EXPECT_EQ(ReadFile(Local(QStringLiteral("old.txt"))), QByteArray("new"));
}

TEST_F(SmbAgainstSamba, FailuresBecomeResultsWithTheirOwnMessage)
{
    const SmbListResult wrongPassword = List(QString(), QStringLiteral("wrong"));
    EXPECT_FALSE(wrongPassword.Entries.has_value());
    EXPECT_EQ(FailedMessage(wrongPassword.Entries), QStringLiteral("The server rejected the user name or password."));
    EXPECT_EQ(FailedKind(wrongPassword.Entries), FailureKind::LoginRefused);
    EXPECT_EQ(FailedStage(wrongPassword.Entries), FailureStage::Login);

    const SmbListResult noShare = List(QString(), Password, QStringLiteral("nosuchshare"));
    EXPECT_EQ(FailedMessage(noShare.Entries), QStringLiteral("The share was not found on the server."));
    EXPECT_EQ(FailedKind(noShare.Entries), FailureKind::NotFound);

    const SmbDownloadResult missingFile = Download(QStringLiteral("/nowhere.txt"));
    EXPECT_FALSE(missingFile.Data.has_value());
    EXPECT_EQ(FailedMessage(missingFile.Data), QStringLiteral("The path 'nowhere.txt' was not found."));
    EXPECT_EQ(FailedKind(missingFile.Data), FailureKind::NotFound);
    EXPECT_EQ(FailedStage(missingFile.Data), FailureStage::Command);

    const SmbTransferResult missingFolder = Upload(QStringLiteral("/no/such/folder/x.txt/"), "x");
    EXPECT_EQ(FailedMessage(missingFolder.Outcome), QStringLiteral("The path 'no/such/folder/x.txt' was not found."));
    EXPECT_EQ(FailedKind(missingFolder.Outcome), FailureKind::NotFound);

    Async::CancellationTokenSource canceled;
    canceled.Cancel();
    const SmbListResult cancelled = Async::WaitFor(m_service.ListDirectoryAsync(
        SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()}, QString(), canceled.Token()));
    EXPECT_FALSE(cancelled.Entries.has_value());
    EXPECT_EQ(FailedMessage(cancelled.Entries), Async::OperationCanceledError().Message());
    EXPECT_EQ(FailedKind(cancelled.Entries), FailureKind::Cancelled);
}

// With every category at debug level, a sign-in, a refused password and a
// missing share are logged with their status, and no password is.
TEST_F(SmbAgainstSamba, LogsSignInsAndRefusalsButNoPassword)
{
    Tollgard::Tests::LogCapture log;
    const QString wrong = QStringLiteral("Wrong-smb-pw-5521");
    EXPECT_TRUE(List(QString()).Entries.has_value());
    EXPECT_FALSE(List(QString(), wrong).Entries.has_value());
    EXPECT_FALSE(List(QString(), Password, QStringLiteral("nosuchshare")).Entries.has_value());

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.smb: Connecting to 127.0.0.1 port"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.smb: Sign-in as \"root\" refused: 0xC000006D")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\nosuchshare refused: 0xC00000CC"))) << text.toStdString();
    for (const QString& secret : {Password, wrong}) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
}

// A line break, a tab or a NUL in the server, the share or the path would
// go out as part of a name and come back as a bare status (or name another
// file): nothing is sent, and the sentence names the field.
TEST_F(SmbAgainstSamba, AControlCharacterInTheShareOrThePathSendsNothing)
{
    Tollgard::Tests::LogCapture log;
    const QString nul(QChar(u'\0'));
    const struct {
        const char* name;
        QString host;
        QString share;
        QString path;
        const char* key;
    } cases[] = {
        {"share with CR LF", Host, Share + "\r\n", "notes.txt", "input.controlCharacter.share"},
        {"share with NUL", Host, Share + nul + "x", "notes.txt", "input.controlCharacter.share"},
        {"path with LF", Host, Share, "a\nb.txt", "input.controlCharacter.path"},
        {"path with CR", Host, Share, "dir/a\r.txt", "input.controlCharacter.path"},
        {"path with NUL", Host, Share, "a.txt" + nul + ".exe", "input.controlCharacter.path"},
        {"server with LF", Host + "\n", Share, "notes.txt", "input.controlCharacter.address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SmbConnection connection{c.host, m_samba->Port(), c.share, User, Password, QString()};
        const std::optional<UserText> expected = UserText{QString::fromLatin1(c.key), {}};
        const SmbListResult listed =
            Async::WaitFor(m_service.ListDirectoryAsync(connection, c.path, Async::CancellationToken::None()));
        EXPECT_EQ(FailedKind(listed.Entries), FailureKind::InvalidInput);
        EXPECT_EQ(FailedStatement(listed.Entries), expected);
        const SmbTransferResult uploaded =
            Async::WaitFor(m_service.UploadAsync(connection, c.path, "new", {}, Async::CancellationToken::None()));
        EXPECT_FALSE(uploaded.Outcome.has_value());
        EXPECT_EQ(FailedStatement(uploaded.Outcome), expected);
        const SmbTransferResult inPlace = Async::WaitFor(
            m_service.UploadFromAsync(connection, c.path, UploadPlan{true, true}, SmbSource::FromBytes("new"), {},
                                      Async::CancellationToken::None()));
        EXPECT_EQ(FailedStatement(inPlace.Outcome), expected);
        const SmbDownloadResult downloaded =
            Async::WaitFor(m_service.DownloadAsync(connection, c.path, {}, Async::CancellationToken::None()));
        EXPECT_EQ(FailedStatement(downloaded.Data), expected);
    }
    EXPECT_FALSE(log.Text().contains(QStringLiteral("Connecting to"))) << log.Text().toStdString();
    EXPECT_EQ(QDir(m_samba->ShareDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// The child of the test below: an upload of a file of the size given, held
// for good once a third is sent, until the parent kills this process.
TEST(SmbCutUpload, DISABLED_UploadUntilKilled)
{
    SmbClientService service{std::chrono::seconds(30)};
    const SmbConnection connection{Host,     CutUpload::Setting(QStringLiteral("PORT")).toInt(), Share, User, Password,
                                   QString()};
    const SmbTransferResult ended = Async::WaitFor(service.UploadFromAsync(
        connection, CutUpload::Setting(QStringLiteral("PATH")), UploadPlan{true, false},
        SmbSource::FromBytes(CutUpload::Content()), CutUpload::HoldingProgress(), Async::CancellationToken::None()));
    ADD_FAILURE() << "the upload ended: " << WhyFailed(ended.Outcome);
}

// An upload cut off by a killed application leaves its temporary file and
// the old file as it was. The next upload into the folder, and the next
// listing of it, remove such a file once it is older than a day; another
// device's upload that is still being written, and another application's
// temporary file, stay.
TEST_F(SmbAgainstSamba, AnUploadCutOffByAKilledProcessIsRemovedByTheNextUpload)
{
    const QString folder = m_samba->ServedShareDirectory() + QStringLiteral("/drop");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + QStringLiteral("/target.bin"), "old content");
    const QString leftover = CutUpload::KillMidway(QStringLiteral("SmbCutUpload.DISABLED_UploadUntilKilled"),
                                                   {{QStringLiteral("PORT"), QString::number(m_samba->Port())},
                                                    {QStringLiteral("PATH"), QStringLiteral("drop/target.bin")},
                                                    {QStringLiteral("SIZE"), QString::number(24 * 1024 * 1024)}},
                                                   folder);
    ASSERT_FALSE(leftover.isEmpty());
    const QString name = QFileInfo(leftover).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral(".target.bin.tollgard-"))) << name.toStdString();
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/target.bin")), QByteArray("old content"));

    const QString running = QStringLiteral(".other.bin.tollgard-0badc0de.part");
    const QString foreign = QStringLiteral(".target.bin.1f2e3d4c.part");
    WriteFile(folder + QLatin1Char('/') + running, "partial");
    WriteFile(folder + QLatin1Char('/') + foreign, "partial");
    ASSERT_TRUE(CutUpload::Age(folder + QLatin1Char('/') + foreign, 48));
    const auto names = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); };

    // Within the day, the leftover is taken for an upload still running.
    ASSERT_TRUE(Upload(QStringLiteral("drop/target.bin"), "new content").Outcome.has_value());
    EXPECT_TRUE(names().contains(name));

    ASSERT_TRUE(CutUpload::Age(leftover, 25));
    const SmbTransferResult next = Upload(QStringLiteral("drop/target.bin"), "newer content");
    EXPECT_TRUE(next.Outcome.has_value()) << WhyFailed(next.Outcome);
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/target.bin")), QByteArray("newer content"));
    EXPECT_EQ(names(), (QStringList{running, foreign, QStringLiteral("target.bin")}));

    // A listing removes one too, and does not show it.
    const QString listedAway = QStringLiteral(".notes.txt.tollgard-12345678.part");
    WriteFile(folder + QLatin1Char('/') + listedAway, "cut");
    ASSERT_TRUE(CutUpload::Age(folder + QLatin1Char('/') + listedAway, 25));
    const SmbListResult listing = List(QStringLiteral("drop"));
    ASSERT_TRUE(listing.Entries.has_value());
    QStringList listed;
    for (const SmbDirectoryEntry& entry : *listing.Entries) {
        listed.append(entry.Name);
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{running, foreign, QStringLiteral("target.bin")}));
    EXPECT_EQ(names(), (QStringList{running, foreign, QStringLiteral("target.bin")}));
}

// An upload goes under a temporary name and is renamed over the target only
// when complete: a failure or a cancel in the middle leaves the old file byte
// for byte and no temporary file; a cancel after the last byte keeps the
// upload; a file the plan does not replace is not touched.
TEST_F(SmbAgainstSamba, UploadsNeverDestroyTheFileTheyReplace)
{
    const QByteArray old = Crypto::RandomBytes(1000);
    const qint64 size = 4 * 1024 * 1024;
    const SmbConnection connection{Host, m_samba->Port(), Share, User, Password, QString()};
    enum class Stop { ReadFails, Cancel, CancelAtTheEnd, NotReplaced };
    for (const Stop stop : {Stop::ReadFails, Stop::Cancel, Stop::CancelAtTheEnd, Stop::NotReplaced}) {
        SCOPED_TRACE(static_cast<int>(stop));
        WriteFile(Local(QStringLiteral("target.bin")), old);
        Async::CancellationTokenSource cancel;
        qint64 handed = 0;
        SmbSource source{size, [&](char* dest, qsizetype max) -> qsizetype {
                             if (handed >= 1024 * 1024 && stop == Stop::ReadFails)
                                 throw SmbIoError(FailureKind::Failed, QStringLiteral("local disk read error"));
                             if (handed >= 1024 * 1024 && stop == Stop::Cancel)
                                 cancel.Cancel();
                             const qsizetype n = std::min<qint64>(max, size - handed);
                             std::memset(dest, 'n', static_cast<size_t>(n));
                             handed += n;
                             return n;
                         }};
        const SmbProgress progress = [&](double fraction) {
            if (fraction >= 1.0 && stop == Stop::CancelAtTheEnd)
                cancel.Cancel();
        };
        const UploadPlan plan{stop != Stop::NotReplaced, false};
        const SmbTransferResult result = Async::WaitFor(m_service.UploadFromAsync(
            connection, QStringLiteral("target.bin"), plan, source, progress, cancel.Token()));
        EXPECT_EQ(result.Outcome.has_value(), stop == Stop::CancelAtTheEnd) << WhyFailed(result.Outcome);
        EXPECT_EQ(result.Upload.Remains, UploadRemains::Unchanged);
        EXPECT_EQ(result.Upload.Refusal, stop == Stop::NotReplaced ? UploadRefusal::Exists : UploadRefusal::None);
        EXPECT_EQ(QDir(m_samba->ShareDirectory()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("target.bin")}));
        const QByteArray now = ReadFile(Local(QStringLiteral("target.bin")));
        EXPECT_TRUE(stop == Stop::CancelAtTheEnd ? now == QByteArray(size, 'n') : now == old);
        if (stop == Stop::ReadFails)
            EXPECT_EQ(FailedMessage(result.Outcome), QStringLiteral("local disk read error"));
    }
}

TEST_F(SmbAgainstSamba, StreamsFromAndToLocalFilesKeepingTheOldFileOnFailure)
{
    QTemporaryDir local;
    const QByteArray content = Crypto::RandomBytes(2 * 1024 * 1024 + 17);
    WriteFile(local.filePath(QStringLiteral("source.bin")), content);
    const SmbTransferResult up = Async::WaitFor(m_service.UploadFileAsync(
        SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()}, QStringLiteral("copy.bin"),
        local.filePath(QStringLiteral("source.bin")), {}, Async::CancellationToken::None()));
    ASSERT_TRUE(up.Outcome.has_value()) << WhyFailed(up.Outcome);
    EXPECT_TRUE(ReadFile(Local(QStringLiteral("copy.bin"))) == content);

    const QString target = local.filePath(QStringLiteral("back.bin"));
    const SmbTransferResult down = Async::WaitFor(
        m_service.DownloadToFileAsync(SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()},
                                      QStringLiteral("copy.bin"), target, {}, Async::CancellationToken::None()));
    ASSERT_TRUE(down.Outcome.has_value()) << WhyFailed(down.Outcome);
    EXPECT_TRUE(ReadFile(target) == content);

    const SmbTransferResult failed = Async::WaitFor(
        m_service.DownloadToFileAsync(SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()},
                                      QStringLiteral("missing.bin"), target, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(failed.Outcome.has_value());
    EXPECT_TRUE(ReadFile(target) == content);
}

// A cancel while READs are in flight ends the call at once as a failed result;
// the half-read connection is closed, not asked to tear down politely.
TEST_F(SmbAgainstSamba, CancellingMidDownloadIsAFailedResult)
{
    WriteFile(Local(QStringLiteral("big.bin")), QByteArray(8 * 1024 * 1024, 'b'));
    Async::CancellationTokenSource cancel;
    SmbProgress cancelAtFirstPiece = [&cancel](double) { cancel.Cancel(); };
    const SmbDownloadResult result =
        Async::WaitFor(m_service.DownloadAsync(SmbConnection{Host, m_samba->Port(), Share, User, Password, QString()},
                                               QStringLiteral("big.bin"), cancelAtFirstPiece, cancel.Token()));
    EXPECT_FALSE(result.Data.has_value());
    EXPECT_EQ(FailedMessage(result.Data), Async::OperationCanceledError().Message());
    EXPECT_FALSE(result.Data.has_value());
    // The server is still fine for the next call.
    EXPECT_TRUE(List(QString()).Entries.has_value());
}

struct ServerVariant {
    const char* name;
    QStringList extraGlobal;
};

class SmbAgainstSambaVariants : public SmbAgainstSamba, public ::testing::WithParamInterface<ServerVariant> {
protected:
    SambaFixture::Options Options() const override { return {GetParam().extraGlobal}; }
};

TEST_P(SmbAgainstSambaVariants, ListsDownloadsAndUploads)
{
    const QByteArray content = Crypto::RandomBytes(200'000);
    WriteFile(Local(QStringLiteral("f.bin")), content);
    const SmbListResult listed = List(QString());
    ASSERT_TRUE(listed.Entries.has_value()) << WhyFailed(listed.Entries);
    EXPECT_EQ(listed.Entries->size(), 1);
    const SmbDownloadResult down = Download(QStringLiteral("f.bin"));
    ASSERT_TRUE(down.Data.has_value()) << WhyFailed(down.Data);
    EXPECT_TRUE(down.Data == content);
    ASSERT_TRUE(Upload(QStringLiteral("g.bin"), content).Outcome.has_value());
    EXPECT_TRUE(ReadFile(Local(QStringLiteral("g.bin"))) == content);
}

INSTANTIATE_TEST_SUITE_P(
    Samba, SmbAgainstSambaVariants,
    ::testing::Values(ServerVariant{"MandatorySigning", {QStringLiteral("server signing = mandatory")}},
                      ServerVariant{"Smb202Only", {QStringLiteral("server max protocol = SMB2_02")}}),
    [](const auto& info) { return std::string(info.param.name); });

class SmbAgainstSmb3OnlySamba : public SmbAgainstSamba {
protected:
    SambaFixture::Options Options() const override { return {{QStringLiteral("server min protocol = SMB3")}}; }
};

TEST_F(SmbAgainstSmb3OnlySamba, FailsWithAnUnsupportedDialectMessage)
{
    const SmbListResult listed = List(QString());
    EXPECT_FALSE(listed.Entries.has_value());
    EXPECT_EQ(FailedMessage(listed.Entries),
              QStringLiteral("The server supports none of the SMB dialects this client speaks (2.0.2 and 2.1)."));
}

TEST(SmbClientService, ClosedPortFailsFastAndASilentServerAtTheTimeOut)
{
    SmbClientService service(std::chrono::milliseconds(1500));
    const Tollgard::Tests::RefusingPort refusing;
    const SmbListResult refused = Async::WaitFor(
        service.ListDirectoryAsync(SmbConnection{Host, refusing.Port(), Share, User, Password, QString()}, QString(),
                                   Async::CancellationToken::None()));
    EXPECT_FALSE(refused.Entries.has_value());
    EXPECT_TRUE(
        FailedMessage(refused.Entries).value_or(QString()).contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << WhyFailed(refused.Entries);
    EXPECT_EQ(FailedKind(refused.Entries), FailureKind::Refused);

    Tollgard::Tests::SilentListener silent;
    QElapsedTimer timer;
    timer.start();
    const SmbDownloadResult stalled =
        Async::WaitFor(service.DownloadAsync(SmbConnection{Host, silent.Port(), Share, User, Password, QString()},
                                             QStringLiteral("a"), {}, Async::CancellationToken::None()));
    EXPECT_FALSE(stalled.Data.has_value());
    EXPECT_EQ(FailedMessage(stalled.Data), QStringLiteral("The SMB server did not answer within 1.5 seconds."));
    EXPECT_EQ(FailedKind(stalled.Data), FailureKind::TimedOut);
    EXPECT_GE(timer.elapsed(), 1400);
    EXPECT_LT(timer.elapsed(), 30'000) << "the silent server's 1.5 s time-out took that long to end the download";
}

} // namespace

// A share that smbclient -N lists: anonymously, and with a user the server
// does not know and makes a guest, which the result says. Samba signs
// neither session, so the client must not expect it to.
TEST(SmbAgainstSambaGuests, GuestSharesListAnonymouslyAndForUnknownUsers)
{
    TOLLGARD_REQUIRE_SAMBA();
    auto samba = SambaFixture::Start({.GuestShare = true});
    ASSERT_TRUE(samba);
    {
        QFile file(samba->PublicDirectory() + QStringLiteral("/readme.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    SmbClientService service{std::chrono::seconds(5)};
    const QString share = QString::fromLatin1(SambaFixture::PublicShare);
    const auto expected = QList<SmbDirectoryEntry>{{QStringLiteral("readme.txt"), false, 5}};

    const SmbListResult anonymous = Async::WaitFor(service.ListDirectoryAsync(
        SmbConnection{QStringLiteral("127.0.0.1"), samba->Port(), share, QString(), QString(), QString()}, QString(),
        Async::CancellationToken::None()));
    ASSERT_TRUE(anonymous.Entries.has_value()) << WhyFailed(anonymous.Entries);
    EXPECT_EQ(anonymous.Entries, expected);
    EXPECT_EQ(anonymous.Notice, std::nullopt);

    const SmbListResult unknown = Async::WaitFor(
        service.ListDirectoryAsync(SmbConnection{QStringLiteral("127.0.0.1"), samba->Port(), share,
                                                 QStringLiteral("nosuchuser"), QStringLiteral("x"), QString()},
                                   QString(), Async::CancellationToken::None()));
    ASSERT_TRUE(unknown.Entries.has_value()) << WhyFailed(unknown.Entries);
    EXPECT_EQ(unknown.Entries, expected);
    EXPECT_EQ(unknown.Notice, UserText::Of("smb.mappedToGuest"));
}

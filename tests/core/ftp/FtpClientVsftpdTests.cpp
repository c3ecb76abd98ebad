// The FTP client against a real vsftpd: explicit TLS capped at 1.2, session
// reuse demanded on data connections, no MLSD.
#include "core/async/WaitFor.h"
#include "core/ftp/FtpClientService.h"

#include "tests/support/CutUpload.h"
#include "tests/support/FtpServers.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"
#include "tests/support/TestPki.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;

namespace {

const QString Host = QStringLiteral("127.0.0.1");
const QString Anonymous = QStringLiteral("anonymous");

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

class FtpClientVsftpdTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_PEER(VsftpdFixture);
        m_server = VsftpdFixture::Start();
        ASSERT_TRUE(m_server);
    }

    QString Pin() { return m_server->OpenSslFingerprint(); }

    FtpListResult List(const QString& path, std::optional<QString> pin,
                       FtpSecurityMode mode = FtpSecurityMode::ExplicitTls,
                       Async::CancellationToken token = Async::CancellationToken::None())
    {
        return Async::WaitFor(m_service.ListDirectoryAsync(Host, m_server->Port(), mode, std::move(pin), Anonymous,
                                                           QString(), path, token));
    }

    FtpClientService m_service;
    std::unique_ptr<VsftpdFixture> m_server;
};

TEST_F(FtpClientVsftpdTests, ProbeGivesTheCertificateFingerprintThatOpenSslComputes)
{
    const FtpTlsProbeResult probe =
        Async::WaitFor(m_service.ProbeTlsFingerprintAsync(Host, m_server->Port(), Async::CancellationToken::None()));
    ASSERT_TRUE(probe.has_value()) << WhyFailed(probe);
    EXPECT_EQ(ValueOf(probe), Pin());
    EXPECT_EQ(FailedMessage(probe), std::nullopt);
    // The probe stops at the handshake: it never logs in.
    EXPECT_EQ(m_server->Commands(), QStringList{QStringLiteral("AUTH TLS")});
}

TEST_F(FtpClientVsftpdTests, ListsWithTheLongListingWhenMlsdIsRefused)
{
    m_server->WriteFile(QStringLiteral("hello.txt"), "hello\n");
    m_server->WriteFile(QStringLiteral("docs/a.txt"), "a");

    for (const FtpSecurityMode mode : {FtpSecurityMode::ExplicitTls, FtpSecurityMode::Plain}) {
        const FtpListResult listing = List(QStringLiteral("/"), Pin(), mode);
        ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
        ASSERT_TRUE(ValueOf(listing));
        QList<FtpDirectoryEntry> entries = *ValueOf(listing);
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        const QList<FtpDirectoryEntry> expected{
            {QStringLiteral("docs"), true, std::nullopt},
            {QStringLiteral("hello.txt"), false, 6},
            {QStringLiteral("upload"), true, std::nullopt},
        };
        EXPECT_EQ(entries, expected);
    }
    const QStringList commands = m_server->Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("MLSD /")));
    EXPECT_TRUE(commands.contains(QStringLiteral("LIST /")));
    // Plain mode never asks for TLS: one AUTH TLS, from the first listing.
    EXPECT_EQ(commands.count(QStringLiteral("AUTH TLS")), 1);
    EXPECT_EQ(commands.count(QStringLiteral("PROT P")), 1);
}

TEST_F(FtpClientVsftpdTests, EmptyDirectoryListsAsAnEmptyList)
{
    const FtpListResult listing = List(QStringLiteral("/upload"), Pin());
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    EXPECT_EQ(ValueOf(listing), QList<FtpDirectoryEntry>{});
}

TEST_F(FtpClientVsftpdTests, FiveMegabytesUpAndDownOverTlsArriveIntact)
{
    const QByteArray content = RandomBytes(5 * 1024 * 1024 + 7);
    QTemporaryDir local;
    QFile source(local.filePath(QStringLiteral("source.bin")));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(content);
    source.seek(0);

    QList<double> upProgress;
    const UploadResult uploaded = Async::WaitFor(m_service.UploadFromAsync(
        Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(),
        QStringLiteral("/upload/big.bin"), UploadPlan{}, source, [&](double f) { upProgress << f; },
        Async::CancellationToken::None()));
    ASSERT_TRUE(uploaded.Outcome.has_value()) << WhyFailed(uploaded.Outcome);
    EXPECT_TRUE(source.isOpen());
    QFile stored(m_server->Root() + QStringLiteral("/upload/big.bin"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == content);
    ASSERT_EQ(upProgress.size(), (content.size() + 65535) / 65536);
    EXPECT_DOUBLE_EQ(upProgress.first(), 65536.0 / content.size());
    EXPECT_DOUBLE_EQ(upProgress.last(), 1.0);

    QList<double> downProgress;
    const FtpDownloadResult downloaded = Async::WaitFor(m_service.DownloadAsync(
        Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(),
        QStringLiteral("/upload/big.bin"), [&](double f) { downProgress << f; }, Async::CancellationToken::None()));
    ASSERT_TRUE(downloaded.has_value()) << WhyFailed(downloaded);
    EXPECT_TRUE(ValueOf(downloaded) == content);
    ASSERT_FALSE(downProgress.isEmpty());
    EXPECT_TRUE(std::is_sorted(downProgress.begin(), downProgress.end()));
    EXPECT_DOUBLE_EQ(downProgress.last(), 1.0);

    // Streamed into a file, the same bytes.
    QFile sink(local.filePath(QStringLiteral("sink.bin")));
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    const Result<> streamed = Async::WaitFor(
        m_service.DownloadToAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(),
                                  QStringLiteral("/upload/big.bin"), sink, {}, Async::CancellationToken::None()));
    ASSERT_TRUE(streamed.has_value()) << WhyFailed(streamed);
    sink.close();
    ASSERT_TRUE(sink.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sink.readAll() == content);
}

// The child of the test below: an upload of a file of the size given, held
// for good once a third is sent, until the parent kills this process.
TEST(FtpCutUpload, DISABLED_UploadUntilKilled)
{
    FtpClientService service;
    QByteArray content = CutUpload::Content();
    QBuffer source(&content);
    source.open(QIODevice::ReadOnly);
    const UploadResult ended = Async::WaitFor(service.UploadFromAsync(
        Host, CutUpload::Setting(QStringLiteral("PORT")).toInt(), FtpSecurityMode::Plain, std::nullopt, Anonymous,
        QString(), CutUpload::Setting(QStringLiteral("PATH")), UploadPlan{true, false}, source,
        CutUpload::HoldingProgress(), Async::CancellationToken::None()));
    ADD_FAILURE() << "the upload ended: " << WhyFailed(ended.Outcome);
}

// An upload cut off by a killed application leaves its temporary file and
// the old file as it was. The next upload into the folder, and the next
// listing of it (vsftpd lists hidden files only when asked), remove such a
// file once it is older than a day; another device's upload that is still
// being written, and another application's temporary file, stay.
TEST_F(FtpClientVsftpdTests, AnUploadCutOffByAKilledProcessIsRemovedByTheNextUpload)
{
    const QString folder = m_server->Root() + QStringLiteral("/upload");
    m_server->WriteFile(QStringLiteral("upload/target.bin"), "old content");
    const QString leftover = CutUpload::KillMidway(QStringLiteral("FtpCutUpload.DISABLED_UploadUntilKilled"),
                                                   {{QStringLiteral("PORT"), QString::number(m_server->Port())},
                                                    {QStringLiteral("PATH"), QStringLiteral("/upload/target.bin")},
                                                    {QStringLiteral("SIZE"), QString::number(24 * 1024 * 1024)}},
                                                   folder);
    ASSERT_FALSE(leftover.isEmpty());
    const QString name = QFileInfo(leftover).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral(".target.bin.tollgard-"))) << name.toStdString();
    const auto read = [&folder](const QString& file) {
        QFile stored(folder + QLatin1Char('/') + file);
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("target.bin")), QByteArray("old content"));

    const QString running = QStringLiteral(".other.bin.tollgard-0badc0de.part");
    const QString foreign = QStringLiteral(".target.bin.1f2e3d4c.part");
    m_server->WriteFile(QStringLiteral("upload/") + running, "partial");
    m_server->WriteFile(QStringLiteral("upload/") + foreign, "partial");
    ASSERT_TRUE(CutUpload::Age(folder + QLatin1Char('/') + foreign, 48));
    const auto names = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const auto upload = [this](const QByteArray& data) {
        return Async::WaitFor(m_service.UploadAsync(Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt,
                                                    Anonymous, QString(), QStringLiteral("/upload/target.bin"), data,
                                                    {}, Async::CancellationToken::None()));
    };

    // Within the day, the leftover is taken for an upload still running.
    ASSERT_TRUE(upload("new content").Outcome.has_value());
    EXPECT_TRUE(names().contains(name));

    ASSERT_TRUE(CutUpload::Age(leftover, 25));
    const UploadResult next = upload("newer content");
    EXPECT_TRUE(next.Outcome.has_value()) << WhyFailed(next.Outcome);
    EXPECT_EQ(read(QStringLiteral("target.bin")), QByteArray("newer content"));
    EXPECT_EQ(names(), (QStringList{running, foreign, QStringLiteral("target.bin")}));

    // A listing removes one too.
    const QString listedAway = QStringLiteral(".notes.txt.tollgard-12345678.part");
    m_server->WriteFile(QStringLiteral("upload/") + listedAway, "cut");
    ASSERT_TRUE(CutUpload::Age(folder + QLatin1Char('/') + listedAway, 25));
    const FtpListResult listing = List(QStringLiteral("/upload"), std::nullopt, FtpSecurityMode::Plain);
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    EXPECT_EQ(ValueOf(listing), (QList<FtpDirectoryEntry>{{QStringLiteral("target.bin"), false, 13}}));
    EXPECT_EQ(names(), (QStringList{running, foreign, QStringLiteral("target.bin")}));
}

TEST_F(FtpClientVsftpdTests, UploadBlockEdgesAndAnEmptyFile)
{
    struct Case {
        qsizetype size;
        QList<double> progress;
    };
    const QList<Case> cases{
        {0, {}},
        {65536, {1.0}},
        {65537, {65536.0 / 65537.0, 1.0}},
    };
    for (const Case& c : cases) {
        const QByteArray content = RandomBytes(c.size);
        QList<double> progress;
        const QString path = QStringLiteral("/upload/edge-%1.bin").arg(c.size);
        const UploadResult result = Async::WaitFor(m_service.UploadAsync(
            Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(), path, content,
            [&](double f) { progress << f; }, Async::CancellationToken::None()));
        ASSERT_TRUE(result.Outcome.has_value()) << c.size << ": " << WhyFailed(result.Outcome);
        EXPECT_EQ(progress, c.progress) << c.size;
        QFile stored(m_server->Root() + path);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_TRUE(stored.readAll() == content) << c.size;
    }
    // An empty download succeeds with empty data and no progress.
    QList<double> progress;
    const FtpDownloadResult empty = Async::WaitFor(m_service.DownloadAsync(
        Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(),
        QStringLiteral("/upload/edge-0.bin"), [&](double f) { progress << f; }, Async::CancellationToken::None()));
    ASSERT_TRUE(empty.has_value()) << WhyFailed(empty);
    EXPECT_EQ(ValueOf(empty), QByteArray());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(FtpClientVsftpdTests, AStalePinFailsBeforeTheUserNameIsSent)
{
    const QString stale = QStringLiteral("SHA256:") + QString(43, QLatin1Char('A')) + QLatin1Char('=');
    QString lowerCase = Pin();
    lowerCase.replace(7, lowerCase.size() - 7, lowerCase.mid(7).toLower());
    for (const QString& pin : {stale, QString(), lowerCase}) {
        const FtpListResult listing = List(QStringLiteral("/"), pin);
        EXPECT_FALSE(listing.has_value()) << pin.toStdString();
        EXPECT_TRUE(FailedMessage(listing) && FailedMessage(listing)->contains(pin)) << pin.toStdString();
        EXPECT_EQ(FailedKind(listing), FailureKind::IdentityChanged) << pin.toStdString();
        EXPECT_EQ(FailedStage(listing), FailureStage::Identity) << pin.toStdString();
    }
    const QStringList commands = m_server->Commands();
    EXPECT_EQ(commands.count(QStringLiteral("AUTH TLS")), 3);
    EXPECT_TRUE(commands.filter(QStringLiteral("USER")).isEmpty()) << commands.join('|').toStdString();
}

TEST_F(FtpClientVsftpdTests, WithoutAPinASelfSignedCertificateIsRefused)
{
    const FtpListResult listing = List(QStringLiteral("/"), std::nullopt);
    EXPECT_FALSE(listing.has_value());
    EXPECT_EQ(FailedKind(listing), FailureKind::ProtocolError);
    EXPECT_EQ(FailedStage(listing), FailureStage::Connect);
    EXPECT_TRUE(m_server->Commands().filter(QStringLiteral("USER")).isEmpty());
}

TEST_F(FtpClientVsftpdTests, LineBreaksInPathUserOrPasswordAreRefusedBeforeAnythingIsSent)
{
    m_server->WriteFile(QStringLiteral("upload/keep.txt"), "keep");
    const QString injected = QStringLiteral("/upload/x\r\nDELE /upload/keep.txt");
    const FtpListResult listing = List(injected, Pin());
    EXPECT_FALSE(listing.has_value());
    const FtpDownloadResult download =
        Async::WaitFor(m_service.DownloadAsync(Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt, Anonymous,
                                               QString(), injected, {}, Async::CancellationToken::None()));
    EXPECT_FALSE(download.has_value());
    const UploadResult user =
        Async::WaitFor(m_service.UploadAsync(Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt,
                                             QStringLiteral("anonymous\nDELE /upload/keep.txt"), QString(),
                                             QStringLiteral("/upload/y"), "y", {}, Async::CancellationToken::None()));
    EXPECT_FALSE(user.Outcome.has_value());
    const UploadResult password = Async::WaitFor(m_service.UploadAsync(
        Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt, Anonymous, QString::fromLatin1("pw\0DELE", 7),
        QStringLiteral("/upload/y"), "y", {}, Async::CancellationToken::None()));
    EXPECT_FALSE(password.Outcome.has_value());
    EXPECT_EQ(m_server->Commands(), QStringList());
    EXPECT_TRUE(QFile::exists(m_server->Root() + QStringLiteral("/upload/keep.txt")));
}

// A drop box takes new files and refuses rename and delete: the temporary
// file arrives whole and can be neither put in place nor removed, which the
// result says (the complete copy, by its name); written in place, the file
// arrives.
TEST(FtpClientVsftpdDropBoxTests, ACompleteCopyThatCannotBePutInPlaceOrRemovedIsNamed)
{
    TOLLGARD_REQUIRE_PEER(VsftpdFixture);
    const auto server = VsftpdFixture::Start({.DropBox = true});
    ASSERT_TRUE(server);
    FtpClientService service;
    const QByteArray content = RandomBytes(300'000);
    const auto upload = [&](UploadPlan plan) {
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        return Async::WaitFor(service.UploadFromAsync(Host, server->Port(), FtpSecurityMode::Plain, std::nullopt,
                                                      Anonymous, QString(), QStringLiteral("/upload/report.pdf"), plan,
                                                      source, {}, Async::CancellationToken::None()));
    };
    const UploadResult refused = upload(UploadPlan{});
    EXPECT_EQ(FailedKind(refused.Outcome), FailureKind::HostError) << WhyFailed(refused.Outcome);
    EXPECT_EQ(refused.Upload.Refusal, UploadRefusal::RenameRefused);
    EXPECT_EQ(refused.Upload.Remains, UploadRemains::CompleteCopyLeft);
    EXPECT_TRUE(RemoteUpload::IsTemporaryName(RemoteUpload::FileName(refused.Upload.Leftover)))
        << refused.Upload.Leftover.toStdString();
    EXPECT_EQ(RemoteUpload::FolderOf(refused.Upload.Leftover), QStringLiteral("/upload/"));
    QFile copy(server->Root() + refused.Upload.Leftover);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == content);

    const UploadResult inPlace = upload(UploadPlan{false, true});
    EXPECT_TRUE(inPlace.Outcome.has_value()) << WhyFailed(inPlace.Outcome);
    QFile stored(server->Root() + QStringLiteral("/upload/report.pdf"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == content);
}

// Into a local file: a failed download keeps the old file as it was, a
// finished one replaces it.
TEST_F(FtpClientVsftpdTests, DownloadToAFileKeepsTheOldFileOnFailure)
{
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("kept.bin"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    auto download = [&](const QString& remote) {
        return Async::WaitFor(m_service.DownloadToFileAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(),
                                                            Anonymous, QString(), remote, target, {},
                                                            Async::CancellationToken::None()));
    };
    auto content = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const Result<> missing = download(QStringLiteral("/nope.bin"));
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(content(), QByteArray("old content"));

    const QByteArray fresh = RandomBytes(300'000);
    {
        QFile stored(m_server->Root() + QStringLiteral("/upload/fresh.bin"));
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        stored.write(fresh);
    }
    const Result<> done = download(QStringLiteral("/upload/fresh.bin"));
    ASSERT_TRUE(done.has_value()) << WhyFailed(done);
    EXPECT_TRUE(content() == fresh);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.bin")});
}

TEST_F(FtpClientVsftpdTests, FailuresComeBackAsResults)
{
    // A missing file: the server's reply line.
    const FtpDownloadResult missing = Async::WaitFor(
        m_service.DownloadAsync(Host, m_server->Port(), FtpSecurityMode::ExplicitTls, Pin(), Anonymous, QString(),
                                QStringLiteral("/nope.bin"), {}, Async::CancellationToken::None()));
    EXPECT_FALSE(missing.has_value());
    EXPECT_TRUE(FailedMessage(missing) && FailedMessage(missing)->startsWith(QStringLiteral("550")))
        << WhyFailed(missing);
    EXPECT_EQ(FailedKind(missing), FailureKind::HostError);
    EXPECT_EQ(FailedStage(missing), FailureStage::Command);

    // A refused login: the login text and the reply line.
    const FtpListResult login = Async::WaitFor(m_service.ListDirectoryAsync(
        Host, m_server->Port(), FtpSecurityMode::Plain, std::nullopt, QStringLiteral("nobody"), QStringLiteral("x"),
        QStringLiteral("/"), Async::CancellationToken::None()));
    EXPECT_FALSE(login.has_value());
    EXPECT_TRUE(FailedMessage(login) && FailedMessage(login)->contains(QStringLiteral("530"))) << WhyFailed(login);
    EXPECT_EQ(FailedKind(login), FailureKind::LoginRefused);
    EXPECT_EQ(FailedStage(login), FailureStage::Login);

    // The caller's cancellation is a failed result too.
    Async::CancellationTokenSource cancel;
    cancel.Cancel();
    const FtpListResult canceled = List(QStringLiteral("/"), Pin(), FtpSecurityMode::ExplicitTls, cancel.Token());
    EXPECT_FALSE(canceled.has_value());
    EXPECT_EQ(FailedMessage(canceled), Async::OperationCanceledError().Message());
    EXPECT_EQ(FailedKind(canceled), FailureKind::Cancelled);
}

// vsftpd refuses (522) a data connection that does not resume the control
// connection's TLS session; over TLS 1.3 the session comes in a ticket after
// the handshake.
TEST(FtpClientVsftpdTls13Tests, DataConnectionsResumeTheSessionOverTls13)
{
    TOLLGARD_REQUIRE_PEER(VsftpdFixture);
    auto server = VsftpdFixture::Start({.AllowTls13 = true});
    ASSERT_TRUE(server);
    const QByteArray content(300'000, 'q');
    server->WriteFile(QStringLiteral("file.bin"), content);
    const QByteArray session =
        RunOpenSsl({QStringLiteral("s_client"), QStringLiteral("-starttls"), QStringLiteral("ftp"),
                    QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(server->Port())});
    ASSERT_TRUE(session.contains("TLSv1.3")) << session.toStdString();

    FtpClientService service;
    const QString pin = server->OpenSslFingerprint();
    const FtpListResult listing =
        Async::WaitFor(service.ListDirectoryAsync(Host, server->Port(), FtpSecurityMode::ExplicitTls, pin, Anonymous,
                                                  QString(), QStringLiteral("/"), Async::CancellationToken::None()));
    ASSERT_TRUE(listing.has_value()) << WhyFailed(listing);
    const FtpDownloadResult downloaded = Async::WaitFor(
        service.DownloadAsync(Host, server->Port(), FtpSecurityMode::ExplicitTls, pin, Anonymous, QString(),
                              QStringLiteral("/file.bin"), {}, Async::CancellationToken::None()));
    ASSERT_TRUE(downloaded.has_value()) << WhyFailed(downloaded);
    EXPECT_TRUE(ValueOf(downloaded) == content);
}

TEST(FtpClientNoServerTests, NothingListeningOrNoAnswer)
{
    FtpClientService service;
    const RefusingPort refusing;
    const int closed = refusing.Port();
    const FtpTlsProbeResult probe =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, closed, Async::CancellationToken::None()));
    EXPECT_FALSE(probe.has_value());
    EXPECT_TRUE(FailedMessage(probe) && !FailedMessage(probe)->isEmpty());
    EXPECT_EQ(FailedKind(probe), FailureKind::Refused);
    const FtpListResult listing =
        Async::WaitFor(service.ListDirectoryAsync(Host, closed, FtpSecurityMode::Plain, std::nullopt, Anonymous,
                                                  QString(), QStringLiteral("/"), Async::CancellationToken::None()));
    EXPECT_FALSE(listing.has_value());
    EXPECT_TRUE(FailedMessage(listing) &&
                FailedMessage(listing)->contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << WhyFailed(listing);
    EXPECT_EQ(FailedKind(listing), FailureKind::Refused);

    // A name that does not resolve.
    const FtpListResult unknown = Async::WaitFor(
        service.ListDirectoryAsync(QStringLiteral("no-such-host.invalid"), 21, FtpSecurityMode::Plain, std::nullopt,
                                   Anonymous, QString(), QStringLiteral("/"), Async::CancellationToken::None()));
    EXPECT_EQ(FailedKind(unknown), FailureKind::HostNotFound) << WhyFailed(unknown);

    // A server that never greets: the probe gives up after its time budget.
    SilentListener silent;
    const FtpTlsProbeResult silentProbe =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, silent.Port(), Async::CancellationToken::None()));
    EXPECT_FALSE(silentProbe.has_value());
    EXPECT_TRUE(FailedMessage(silentProbe) && FailedMessage(silentProbe)->contains(QStringLiteral("10 seconds")));
    EXPECT_EQ(FailedKind(silentProbe), FailureKind::TimedOut);
}

} // namespace

// The FTP tool page: the form, the certificate confirmed once per server
// through the trust prompt and pinned after, and the transfers, against the
// loopback vsftpd (explicit TLS, TLS 1.2 at most).
#include "app/pages/files/FtpToolViewModel.h"
#include "core/ftp/FtpClientService.h"
#include "tests/app/files/FilesTestBed.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/FtpServers.h"
#include "tests/support/LocalPorts.h"
#include "app/localization/AppStrings.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedFtpServer.h"

#include <QDir>
#include <QRegularExpression>

#include <map>

using namespace Tollgard;
using App::Pages::Files::FtpToolViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using namespace Tollgard::Tests;

namespace {

// Holds the certificate probe; everything else fails at once.
class HeldFtp final : public Core::Ftp::IFtpClientService {
public:
    Gate Held;
    static tl::unexpected<Core::Failure> Failed() { return Core::Fail(Core::Failure(Core::FailureKind::Failed)); }
    QCoro::Task<Core::Ftp::FtpTlsProbeResult> ProbeTlsFingerprintAsync(QString, int,
                                                                       Core::Async::CancellationToken token) override
    {
        co_await Held.PassAsync(token);
        co_return QStringLiteral("SHA256:CERT");
    }
    QCoro::Task<Core::Ftp::FtpListResult> ListDirectoryAsync(QString, int, Core::Ftp::FtpSecurityMode,
                                                             std::optional<QString>, QString, QString, QString,
                                                             Core::Async::CancellationToken) override
    {
        co_return Failed();
    }
    QCoro::Task<Core::Ftp::FtpDownloadResult> DownloadAsync(QString, int, Core::Ftp::FtpSecurityMode,
                                                            std::optional<QString>, QString, QString, QString,
                                                            Core::Ftp::TransferProgress,
                                                            Core::Async::CancellationToken) override
    {
        co_return Failed();
    }
    QCoro::Task<Core::Result<>> DownloadToAsync(QString, int, Core::Ftp::FtpSecurityMode, std::optional<QString>,
                                                QString, QString, QString, QIODevice&, Core::Ftp::TransferProgress,
                                                Core::Async::CancellationToken) override
    {
        co_return Failed();
    }
    QCoro::Task<Core::Result<>> DownloadToFileAsync(QString, int, Core::Ftp::FtpSecurityMode, std::optional<QString>,
                                                    QString, QString, QString, QString, Core::Ftp::TransferProgress,
                                                    Core::Async::CancellationToken) override
    {
        co_return Failed();
    }
    QCoro::Task<Core::UploadResult> UploadAsync(QString, int, Core::Ftp::FtpSecurityMode, std::optional<QString>,
                                                QString, QString, QString, QByteArray, Core::Ftp::TransferProgress,
                                                Core::Async::CancellationToken) override
    {
        co_return Core::UploadResult{Failed(), {}};
    }
    QCoro::Task<Core::UploadResult> UploadFromAsync(QString, int, Core::Ftp::FtpSecurityMode, std::optional<QString>,
                                                    QString, QString, QString, Core::UploadPlan, QIODevice&,
                                                    Core::Ftp::TransferProgress,
                                                    Core::Async::CancellationToken) override
    {
        co_return Core::UploadResult{Failed(), {}};
    }
};

} // namespace

// Anonymous fills the well-known pair; a chosen identity fills its own; the
// password is sent as typed.
TEST(FtpToolTest, FormFillsTheLogin)
{
    FilesBed bed;
    bed.AddIdentity(QStringLiteral("ops"), QStringLiteral("deploy"), QStringLiteral(" pw "));
    HeldFtp ftp;
    auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    page.setAnonymous(true);
    EXPECT_EQ(page.Username(), FtpToolViewModel::AnonymousUser());
    EXPECT_EQ(page.Password(), FtpToolViewModel::AnonymousPassword());
    page.setAnonymous(false);
    page.setIdentityIndex(0);
    EXPECT_EQ(page.Username(), QStringLiteral("deploy"));
    EXPECT_EQ(page.Password(), QStringLiteral(" pw "));
    page.setPort(QStringLiteral("99999"));
    page.setHost(QStringLiteral("ftp.lan"));
    WaitFor(page.BrowseAsync());
    EXPECT_EQ(page.BrowseError(), Str("files.badPort"));
}

// A server that refuses the connection, and a name that does not resolve: in
// German, a sentence built from what happened, never the socket library's
// English words.
TEST(FtpToolTest, RefusedOrUnknownHostsAreSaidInTheUsersLanguage)
{
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    Core::Ftp::FtpClientService ftp;
    const RefusingPort refusing;
    for (const auto& [host, port, reason] :
         {std::tuple{QStringLiteral("127.0.0.1"), refusing.Port(), "Verbindung wurde abgelehnt"},
          std::tuple{QStringLiteral("no-such-host.invalid"), 21, "ließ sich nicht auflösen"}}) {
        FilesBed bed;
        auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
        page.setHost(host);
        page.setPort(QString::number(port));
        WaitFor(page.BrowseAsync());
        const QString text = page.BrowseError();
        EXPECT_TRUE(text.contains(QString::fromUtf8(reason))) << text.toStdString();
        for (const char* english : {"Connection refused", "Host not found"}) {
            EXPECT_FALSE(text.contains(QString::fromLatin1(english), Qt::CaseInsensitive)) << text.toStdString();
        }
    }
    App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage);
}

// Closing while the certificate probe runs, and while its question is open.
TEST(FtpToolTest, ClosingMidwayTheTrustStep)
{
    for (const bool atQuestion : {false, true}) {
        FilesBed bed;
        HeldFtp ftp;
        auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
        page.setHost(QStringLiteral("ftp.lan"));
        page.setSecurity(1);
        ftp.Held.Closed = !atQuestion;
        page.browse();
        if (atQuestion) {
            ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); }));
        }
        EXPECT_TRUE(ClosePageMidway(*bed.Navigator, &page, [&] {
            if (!atQuestion) {
                ftp.Held.ReleaseOne();
            }
        }));
        EXPECT_FALSE(bed.Dialogs.IsOpen());
    }
}

// The prompt shows the fingerprint openssl computes and a second browse asks
// nothing; 5 MiB go up and come back intact with progress that only grows and
// ends at 1; a large log previews its first bytes; a restarted server with
// another certificate is asked about where it is met and hears no USER until
// it is accepted.
TEST(FtpToolPeerTest, AgainstTheLoopbackVsftpd)
{
    TOLLGARD_REQUIRE_PEER(VsftpdFixture);
    auto server = VsftpdFixture::Start();
    ASSERT_TRUE(server);
    server->WriteFile(QStringLiteral("server.log"), QByteArray(3'000'000, 'L'));
    WriteSparse(server->Root() + QStringLiteral("/big.log"), 50'000'000);
    WriteSparse(server->Root() + QStringLiteral("/huge.bin"), qint64(1) << 30);

    FilesBed bed;
    Core::Ftp::FtpClientService ftp;
    auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server->Port()));
    page.setSecurity(1);
    page.setAnonymous(true);

    QStringList asked;
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(server->OpenSslFingerprint())) << asked.first().toStdString();
    ASSERT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();
    ASSERT_GE(RowOf(*page.Entries(), QStringLiteral("upload")), 0);
    RunAnswering(bed, page.OpenEntryAsync(RowOf(*page.Entries(), QStringLiteral("upload"))), true, &asked);
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/upload"));
    EXPECT_TRUE(page.EmptyFolderVisible());
    EXPECT_EQ(asked.size(), 1);

    // A file picked while a folder is listed goes into that folder under its
    // own name, and once it is there the browser lists it. A path the user
    // typed stays, whatever is picked after it.
    page.pickFile(bed.LocalFile(QStringLiteral("notes.txt"), QByteArrayLiteral("notes\n")));
    EXPECT_EQ(page.RemotePath(), QStringLiteral("/upload/notes.txt"));
    WaitFor(page.StartAsync());
    ASSERT_EQ(page.StatusTone(), Tone::Success) << page.StatusText().toStdString();
    ASSERT_TRUE(Within([&] { return RowOf(*page.Entries(), QStringLiteral("notes.txt")) >= 0; }));
    EXPECT_FALSE(page.EmptyFolderVisible());
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/upload"));
    page.setRemotePath(QStringLiteral("/upload/typed.txt"));
    page.pickFile(bed.LocalFile(QStringLiteral("other.txt"), QByteArrayLiteral("x")));
    EXPECT_EQ(page.RemotePath(), QStringLiteral("/upload/typed.txt"));

    RoundTrip(bed, page, QStringLiteral("/upload/payload.bin"), server->Root() + QStringLiteral("/upload/payload.bin"));

    WaitFor(page.GoUpAsync());
    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("server.log"))));
    ASSERT_EQ(bed.Routes.Previews.size(), 1);
    EXPECT_EQ(bed.Routes.Previews.last(), QByteArray(FtpToolViewModel::PreviewReadBytes, 'L'));
    // 50 MB on the server; the server's log says how much left it before
    // the transfer stopped (what it counts includes the few MB the kernel's
    // socket buffers took).
    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("big.log"))));
    ASSERT_EQ(bed.Routes.Previews.size(), 2);
    EXPECT_EQ(bed.Routes.Previews.last().size(), FtpToolViewModel::PreviewReadBytes);
    const QRegularExpression sent(QStringLiteral("DOWNLOAD: .*\"/big.log\", (\\d+) bytes"));
    QRegularExpressionMatch logged;
    ASSERT_TRUE(Within([&] { return (logged = sent.match(server->Log())).hasMatch(); })) << server->Log().toStdString();
    EXPECT_LT(logged.captured(1).toLongLong(), 10'000'000);

    // The certificate changes: the operation that meets it asks, naming the
    // old fingerprint first; declined, the server hears no USER.
    const qsizetype users = server->Commands().filter(QStringLiteral("USER")).size();
    const QString before = server->OpenSslFingerprint();
    ASSERT_TRUE(server->RestartWithNewCertificate());
    const QString after = server->OpenSslFingerprint();
    asked.clear();
    RunAnswering(bed, page.BrowseAsync(), false, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_LT(asked.first().indexOf(before), asked.first().indexOf(after)) << asked.first().toStdString();
    EXPECT_GE(asked.first().indexOf(before), 0) << asked.first().toStdString();
    EXPECT_EQ(page.BrowseError(), Str("failure.declined"));
    EXPECT_EQ(page.Entries()->rowCount(), 0);
    page.setOperation(1);
    RunAnswering(bed, page.StartAsync(), false, &asked);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(page.StatusText(), Str("failure.declined"));
    EXPECT_EQ(page.StatusTone(), Tone::Warning);
    EXPECT_EQ(server->Commands().filter(QStringLiteral("USER")).size(), users);
    // Accepted on the page that met it, the page goes on with the new one.
    asked.clear();
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();
    EXPECT_GT(page.Entries()->rowCount(), 0);

    // A new page asks about the new certificate; closed during a download,
    // it stops the transfer and keeps nothing.
    auto& next = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    next.setHost(QStringLiteral("127.0.0.1"));
    next.setPort(QString::number(server->Port()));
    next.setSecurity(1);
    next.setAnonymous(true);
    asked.clear();
    RunAnswering(bed, next.BrowseAsync(), true, &asked);
    EXPECT_EQ(asked.size(), 1);
    CloseDuringDownload(bed, next, QStringLiteral("/huge.bin"));
}

// pyftpdlib: a named user over TLS 1.3, listings through MLSD (sizes known).
TEST(FtpToolPeerTest, AgainstPyftpdlib)
{
    TOLLGARD_REQUIRE_PEER(PyFtpdFixture);
    auto server = PyFtpdFixture::Start();
    ASSERT_TRUE(server);
    server->WriteFile(QStringLiteral("notes.txt"), "hello");

    FilesBed bed;
    bed.AddIdentity(QStringLiteral("py"), QString::fromLatin1(PyFtpdFixture::User),
                    QString::fromLatin1(PyFtpdFixture::Password));
    Core::Ftp::FtpClientService ftp;
    auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server->Port()));
    page.setSecurity(1);
    page.setIdentityIndex(0);
    QStringList asked;
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(server->OpenSslFingerprint()));
    const int row = RowOf(*page.Entries(), QStringLiteral("notes.txt"));
    ASSERT_GE(row, 0) << page.BrowseError().toStdString();
    EXPECT_EQ(page.Entries()->data(page.Entries()->index(row), App::Pages::Files::RemoteEntryListModel::SizeTextRole),
              QStringLiteral("5 bytes"));
    WaitFor(page.PreviewEntryAsync(row));
    ASSERT_EQ(bed.Routes.Previews.size(), 1);
    EXPECT_EQ(bed.Routes.Previews.last(), QByteArray("hello"));
}

// The server's process for the session is killed in the middle of a
// download: in German, the page says the connection was lost during the
// work, never that the host could not be reached.
TEST(FtpToolPeerTest, ASessionDroppedMidDownloadIsSaidInGerman)
{
    TOLLGARD_REQUIRE_PEER(VsftpdFixture);
    auto server = VsftpdFixture::Start();
    ASSERT_TRUE(server);
    WriteSparse(server->Root() + QStringLiteral("/huge.bin"), qint64(1) << 30);
    InGerman german;
    FilesBed bed;
    Core::Ftp::FtpClientService ftp;
    auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server->Port()));
    page.setAnonymous(true);

    DropOnFirstProgress drop(page, server->Pid(), server->Port());
    page.setOperation(1);
    page.setRemotePath(QStringLiteral("/huge.bin"));
    WaitFor(page.StartAsync());
    ASSERT_TRUE(drop.Dropped());
    const QString said = page.StatusText();
    EXPECT_TRUE(said.contains(QStringLiteral("abgebrochen, bevor die Arbeit fertig war"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("nicht erreichbar"))) << said.toStdString();
    for (const char* foreign : {"connection", "Connection", "closed", "lost", "426", "Socket"}) {
        EXPECT_FALSE(said.contains(QString::fromLatin1(foreign))) << said.toStdString();
    }
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.IsTransferring());
    EXPECT_TRUE(bed.DownloadedNames().isEmpty()) << bed.DownloadedNames().join(u' ').toStdString();
}

// A drop box (vsftpd refusing rename and delete): the question names the
// complete copy the server kept beside the file, a declined upload calls it
// complete, and after writing in place the page still says where the first
// attempt's copy is. In English and German.
TEST(FtpToolPeerTest, TheDropBoxNamesTheCompleteCopyItKeeps)
{
    TOLLGARD_REQUIRE_PEER(VsftpdFixture);
    auto server = VsftpdFixture::Start({.DropBox = true});
    ASSERT_TRUE(server);
    const QString folder = server->Root() + QStringLiteral("/upload");
    const auto copiesOf = [&folder](const QString& target) {
        QStringList names;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (Core::RemoteUpload::IsTemporaryName(name) && name.startsWith(u'.' + target + u'.')) {
                names.append(name);
            }
        }
        return names;
    };
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::optional<InGerman> inGerman;
        if (german) {
            inGerman.emplace();
        }
        FilesBed bed;
        Core::Ftp::FtpClientService ftp;
        auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
        page.setHost(QStringLiteral("127.0.0.1"));
        page.setPort(QString::number(server->Port()));
        page.setAnonymous(true);
        const QString name = german ? QStringLiteral("bericht.txt") : QStringLiteral("report.txt");
        const QString remote = QStringLiteral("/upload/") + name;
        page.pickFile(bed.LocalFile(name, QByteArrayLiteral("the report\n")));
        page.setRemotePath(remote);
        const auto copies = [&] { return copiesOf(name); };

        // Declined: nothing in place, the complete copy named as such.
        QStringList asked;
        RunAnswering(bed, page.StartAsync(), false, &asked);
        ASSERT_EQ(copies().size(), 1);
        const QString first = copies().first();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first(),
                  german ? QStringLiteral("Der Server lehnt es ab, die hochgeladene Kopie an die Stelle von %1 zu "
                                          "setzen: Der Host hat einen Fehler gemeldet. Einzelheiten: 550 Permission "
                                          "denied.\n\nDie vollständige Kopie bleibt auf dem Server neben %1 als "
                                          "versteckte Datei %2, da der Server auch ihr Entfernen ablehnt.\n\nDas "
                                          "Hochladen kann stattdessen direkt in %1 schreiben. Endet es vor dem "
                                          "Schluss, bleibt %1 auf dem Server unvollständig.")
                               .arg(remote, first)
                         : QStringLiteral("The server refused to put the uploaded copy in the place of %1: The host "
                                          "reported an error. Details: 550 Permission denied.\n\nThe complete copy "
                                          "stays on the server beside %1 as the hidden file %2, as the server did not "
                                          "let it be removed either.\n\nThe upload can write straight into %1 "
                                          "instead. If it stops before the end, %1 is left incomplete on the server.")
                               .arg(remote, first));
        EXPECT_EQ(page.StatusText(),
                  german
                      ? QStringLiteral("Nichts wurde hochgeladen. %1 auf dem Server ist unverändert, aber die "
                                       "vollständige Kopie des Hochgeladenen bleibt daneben als versteckte Datei "
                                       "%2: Der Server ließ sie weder an ihre Stelle setzen noch entfernen.")
                            .arg(remote, first)
                      : QStringLiteral("Nothing was uploaded. %1 on the server is unchanged, but the complete copy of "
                                       "the upload stays beside it as the hidden file %2: the server let it be "
                                       "neither put in place nor removed.")
                            .arg(remote, first));
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name));

        // Written in place: the file arrives, and the first attempt's copy
        // is still named.
        asked.clear();
        RunAnswering(bed, page.StartAsync(), true, &asked);
        ASSERT_EQ(asked.size(), 1);
        QStringList made = copies();
        made.removeOne(first);
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(page.StatusText(),
                  german ? QStringLiteral("%1 nach %2 hochgeladen. Die vollständige Kopie des ersten Versuchs bleibt "
                                          "auf dem Server neben %2 als versteckte Datei %3: Der Server ließ sie nicht "
                                          "entfernen.")
                               .arg(name, remote, made.first())
                         : QStringLiteral("Uploaded %1 to %2. The complete copy of the first attempt stays on the "
                                          "server beside %2 as the hidden file %3: the server did not let it be "
                                          "removed.")
                               .arg(name, remote, made.first()));
        EXPECT_EQ(page.StatusTone(), Tone::Success);
        QFile stored(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), QByteArrayLiteral("the report\n"));
    }
}

// A server whose replies cannot be used, or that refuses a step of the
// login: in German, the page gives the kind's sentence and the reason in
// German, with the server's own line quoted as it came.
TEST(FtpToolTest, UnusableRepliesAreExplainedInGerman)
{
    using Answer = ScriptedFtpServer::Answer;
    // Logs in; answers the commands in `replies` with their line, any other
    // with a refusal.
    const auto serving = [](std::map<QByteArray, QByteArray> replies) -> ScriptedFtpServer::Script {
        return [replies](const QByteArray& command) -> Answer {
            if (const auto found = replies.find(command.split(' ').first()); found != replies.end()) {
                return {{found->second}};
            }
            if (command.startsWith("USER")) {
                return {{"331 Password please"}};
            }
            if (command.startsWith("PASS")) {
                return {{"230 Welcome"}};
            }
            if (command == "QUIT") {
                return {{"221 Bye"}, std::nullopt, false, {}, true};
            }
            return {{"500 Unknown"}};
        };
    };
    const struct {
        const char* name;
        QByteArray greeting;
        std::map<QByteArray, QByteArray> replies;
        const char* kind;
        const char* reason;
        QString quoted;
    } cases[] = {
        {"greeting without a code",
         "Hello there",
         {},
         "failure.protocolError",
         "ftp.replyWithoutCode",
         QStringLiteral("Hello there")},
        {"passive reply without an address",
         "220 Ready",
         {{"TYPE", "200 Binary"}, {"PASV", "227 Somewhere"}},
         "failure.protocolError",
         "ftp.passiveUnreadable",
         QStringLiteral("227 Somewhere")},
        {"passive reply naming port 0",
         "220 Ready",
         {{"TYPE", "200 Binary"}, {"PASV", "227 Entering Passive Mode (127,0,0,1,0,0)"}},
         "failure.protocolError",
         "ftp.passivePortZero",
         QStringLiteral("227 Entering Passive Mode (127,0,0,1,0,0)")},
        {"binary transfers refused",
         "220 Ready",
         {{"TYPE", "504 ASCII only"}},
         "failure.hostError",
         "ftp.binaryRefused",
         QStringLiteral("504 ASCII only")},
        {"login refused for another reason",
         "220 Ready",
         {{"USER", "421 Too many users"}},
         "failure.hostError",
         "ftp.loginRefused",
         QStringLiteral("421 Too many users")},
    };
    InGerman german;
    Core::Ftp::FtpClientService ftp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server({c.greeting}, serving(c.replies));
        FilesBed bed;
        auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
        page.setHost(QStringLiteral("127.0.0.1"));
        page.setPort(QString::number(server.Port()));
        page.setAnonymous(true);
        WaitFor(page.BrowseAsync());
        EXPECT_EQ(page.BrowseError(),
                  Str("failure.sentence",
                      {Str("files.listAction"), Str("failure.withDetail", {Str(c.kind), Str(c.reason, {c.quoted})})}));
    }
}

// A server that offers no TLS when the page asks for its certificate: the
// probe's failure is said in German, with the server's line as it came.
TEST(FtpToolTest, AServerWithoutTlsIsExplainedInGerman)
{
    InGerman german;
    ScriptedFtpServer server({"220 Ready"},
                             [](const QByteArray&) -> ScriptedFtpServer::Answer { return {{"502 No TLS here"}}; });
    Core::Ftp::FtpClientService ftp;
    FilesBed bed;
    auto& page = bed.Show(std::make_unique<FtpToolViewModel>(bed.Services(), ftp));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server.Port()));
    page.setSecurity(1);
    page.setAnonymous(true);
    WaitFor(page.BrowseAsync());
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_EQ(page.BrowseError(),
              Str("failure.sentence",
                  {Str("files.probeAction"),
                   Str("failure.withDetail", {Str("failure.hostError.host", {QStringLiteral("127.0.0.1")}),
                                              Str("ftp.noTls", {QStringLiteral("502 No TLS here")})})}));
}

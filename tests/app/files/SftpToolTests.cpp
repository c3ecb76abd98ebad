// The SFTP tool page: the form and its refusals, trust once per server, the
// browser (overlapping listings, rows, up), transfers with progress, cancel
// and nothing lost, and a close in the middle of every await; then the same
// page against the loopback sshd.
#include "app/pages/files/SftpToolViewModel.h"
#include "core/sftp/SftpService.h"
#include "tests/app/files/FilesFakes.h"
#include "tests/app/files/FilesTestBed.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"

#include <QDir>
#include <QSignalSpy>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

#include <utility>

using namespace Tollgard;
using App::Pages::Files::RemoteEntryListModel;
using App::Pages::Files::SftpToolViewModel;
using Core::Async::WaitFor;
using Core::Sftp::SftpDirectoryEntry;
using App::Theme::Tone;
using namespace Tollgard::Tests;

namespace {

QStringList RowNames(const RemoteEntryListModel& model)
{
    QStringList names;
    for (const auto& entry : model.Entries()) {
        names.append(entry.Name);
    }
    return names;
}

class SftpToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        identity = bed.AddIdentity(QStringLiteral("ops"), QStringLiteral("deploy"), QStringLiteral("pw"));
        sftp.Folders.insert(QStringLiteral("/"), {{QStringLiteral("etc"), true, 0},
                                                  {QStringLiteral(".."), true, 0},
                                                  {QStringLiteral("notes.txt"), false, 12},
                                                  {QStringLiteral("photo.png"), false, 3}});
        sftp.Folders.insert(QStringLiteral("/etc"), {{QStringLiteral("hosts"), false, 9}});
        sftp.Folders.insert(QStringLiteral("/empty"), {});
        sftp.Files.insert(QStringLiteral("/notes.txt"), "hello notes\n");
    }

    SftpToolViewModel& Open()
    {
        auto& shown = bed.Show(std::make_unique<SftpToolViewModel>(bed.Services(), sftp, hostKeys));
        shown.setHost(QStringLiteral("files.lan"));
        shown.setAuthMethod(1);
        shown.setIdentityIndex(0);
        return shown;
    }

    FilesBed bed;
    FakeSftp sftp;
    FakeHostKeys hostKeys;
    Core::Credentials::IdentityCredential identity;
};

} // namespace

// What the form is missing or gets wrong is said before anything connects.
TEST_F(SftpToolTest, RefusesAnIncompleteFormWithoutConnecting)
{
    auto& page = Open();
    struct Case {
        const char* host;
        const char* port;
        int method;
        int identityIndex;
        const char* username;
        const char* expected;
    };
    const Case cases[] = {
        {"  ", "", 1, 0, "", "files.hostNeeded"},
        {"h", "70000", 1, 0, "", "files.badPort"},
        {"h", "0", 1, 0, "", "files.badPort"},
        {"h", "ssh", 1, 0, "", "files.badPort"},
        {"h", "", 1, -1, "", "files.sftp.credentialNeeded"},
        {"h", "", 0, 0, "root", "files.sftp.credentialNeeded"}, // no key stored
    };
    for (const auto& c : cases) {
        page.setHost(QString::fromLatin1(c.host));
        page.setPort(QString::fromLatin1(c.port));
        page.setAuthMethod(c.method);
        page.setIdentityIndex(c.identityIndex);
        page.setUsername(QString::fromLatin1(c.username));
        WaitFor(page.BrowseAsync());
        EXPECT_EQ(page.BrowseError(), Str(c.expected)) << c.expected;
        page.setRemotePath(QStringLiteral("/x"));
        page.setOperation(1);
        WaitFor(page.StartAsync());
        EXPECT_EQ(page.StatusText(), Str(c.expected)) << c.expected;
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
        EXPECT_FALSE(page.IsTransferring());
    }
    EXPECT_EQ(hostKeys.Probes, 0);
    EXPECT_TRUE(sftp.Targets.isEmpty());
}

// The host key is asked about once per server while the page is open; the
// confirmed key is the one every operation demands; a declined key sends
// nothing.
TEST_F(SftpToolTest, AsksOncePerServerAndPinsTheAnswer)
{
    auto& page = Open();
    page.setPort(QStringLiteral(" 2222 "));
    QStringList asked;
    RunAnswering(bed, page.BrowseAsync(), false, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("KEY-A")));
    EXPECT_EQ(page.BrowseError(), Str("failure.declined"));
    EXPECT_TRUE(sftp.Targets.isEmpty());

    asked.clear();
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    EXPECT_EQ(asked.size(), 1);
    ASSERT_EQ(sftp.Targets.size(), 1);
    EXPECT_EQ(sftp.Targets.last().ExpectedHostKeyFingerprint, QStringLiteral("KEY-A"));
    EXPECT_EQ(sftp.Targets.last().Port, 2222);
    EXPECT_EQ(sftp.Targets.last().CredentialId, identity.Id);
    EXPECT_EQ(sftp.Targets.last().Auth, Core::Endpoints::AuthMethod::Identity);

    asked.clear();
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(hostKeys.Probes, 2);

    // Another server is another question.
    page.setHost(QStringLiteral("other.lan"));
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    EXPECT_EQ(asked.size(), 1);

    // A probe that sees no key says why.
    page.setHost(QStringLiteral("third.lan"));
    hostKeys.Result = Tests::ProbeUnreached(Core::FailureKind::Failed, QStringLiteral("refused"));
    WaitFor(page.BrowseAsync());
    EXPECT_EQ(page.BrowseError(),
              Str("failure.sentence",
                  {Str("files.probeAction"), QStringLiteral("Something went wrong with third.lan. Details: refused")}));
}

// The identity flow on the page, step by step: first use asks, the same key
// asks nothing, a key the server changed meanwhile is asked about where it
// was met (the old key named first) and the operation goes on with the new
// one, a decline sends nothing, and switching the login method asks again.
TEST_F(SftpToolTest, AsksAboutAChangedKeyWhereItIsMetAndAfterAMethodSwitch)
{
    auto& page = Open();
    page.setRemotePath(QStringLiteral("/notes.txt"));
    page.setOperation(1);
    enum class Run { Browse, Download, SwitchMethodAndBrowse };
    struct Step {
        const char* What;
        Run Action;
        const char* ServerKey;
        bool Accept;
        // The question's text; empty: none is asked.
        QString Asked;
        // The pin of the last operation sent; empty: nothing was sent.
        const char* Pinned;
        QString Outcome;
    };
    const Step steps[] = {
        {"first use", Run::Browse, "KEY-A", true, Str("trust.firstUseMessage", {"KEY-A"}), "KEY-A", {}},
        {"same key", Run::Browse, "KEY-A", true, {}, "KEY-A", {}},
        {"changed key declined", Run::Browse, "KEY-B", false, Str("trust.changedMessage", {"KEY-A", "KEY-B"}), "KEY-A",
         Str("failure.declined")},
        {"changed key accepted",
         Run::Browse,
         "KEY-B",
         true,
         Str("trust.changedMessage", {"KEY-A", "KEY-B"}),
         "KEY-B",
         {}},
        {"changed during a transfer",
         Run::Download,
         "KEY-C",
         true,
         Str("trust.changedMessage", {"KEY-B", "KEY-C"}),
         "KEY-C",
         {}},
        {"method switched",
         Run::SwitchMethodAndBrowse,
         "KEY-C",
         true,
         Str("trust.firstUseMessage", {"KEY-C"}),
         "KEY-C",
         {}},
    };
    for (const auto& step : steps) {
        sftp.HostKey = QString::fromLatin1(step.ServerKey);
        hostKeys.Result.FingerprintSha256 = sftp.HostKey;
        QStringList asked;
        if (step.Action == Run::SwitchMethodAndBrowse) {
            page.setAuthMethod(0);
            page.setAuthMethod(1);
        }
        if (step.Action == Run::Download) {
            RunAnswering(bed, page.StartAsync(), step.Accept, &asked);
        } else {
            RunAnswering(bed, page.BrowseAsync(), step.Accept, &asked);
        }
        EXPECT_EQ(asked, step.Asked.isEmpty() ? QStringList{} : QStringList{step.Asked}) << step.What;
        ASSERT_FALSE(sftp.Targets.isEmpty()) << step.What;
        EXPECT_EQ(sftp.Targets.last().ExpectedHostKeyFingerprint, QString::fromLatin1(step.Pinned)) << step.What;
        if (step.Action == Run::Download) {
            EXPECT_EQ(page.StatusTone(), Tone::Success) << step.What;
        } else {
            EXPECT_EQ(page.BrowseError(), step.Outcome) << step.What;
        }
    }
}

// Rows: folders open, files fill the remote path, ".." is left to the Up
// button, text files offer a preview, sizes only for files.
TEST_F(SftpToolTest, BrowsesFoldersAndTakesFilePaths)
{
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    auto& rows = *page.Entries();
    ASSERT_EQ(RowNames(rows),
              (QStringList{QStringLiteral("etc"), QStringLiteral("notes.txt"), QStringLiteral("photo.png")}));
    EXPECT_FALSE(page.UpEnabled());
    EXPECT_EQ(rows.data(rows.index(0), RemoteEntryListModel::SizeTextRole).toString(), QString());
    EXPECT_EQ(rows.data(rows.index(1), RemoteEntryListModel::SizeTextRole).toString(), QStringLiteral("12 bytes"));
    EXPECT_TRUE(rows.data(rows.index(1), RemoteEntryListModel::ShowPreviewRole).toBool());
    EXPECT_FALSE(rows.data(rows.index(2), RemoteEntryListModel::ShowPreviewRole).toBool());
    EXPECT_FALSE(rows.data(rows.index(0), RemoteEntryListModel::ShowPreviewRole).toBool());

    WaitFor(page.OpenEntryAsync(RowOf(rows, QStringLiteral("notes.txt"))));
    EXPECT_EQ(page.RemotePath(), QStringLiteral("/notes.txt"));
    WaitFor(page.OpenEntryAsync(RowOf(rows, QStringLiteral("etc"))));
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/etc"));
    EXPECT_TRUE(page.UpEnabled());
    WaitFor(page.OpenEntryAsync(0));
    EXPECT_EQ(page.RemotePath(), QStringLiteral("/etc/hosts"));
    WaitFor(page.GoUpAsync());
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/"));
    EXPECT_EQ(sftp.Listed, (QStringList{QStringLiteral("/"), QStringLiteral("/etc"), QStringLiteral("/")}));

    // A failed listing shows no rows and says why; an empty one says so.
    sftp.Folders.insert(QStringLiteral("/gone"), {});
    sftp.Folders.remove(QStringLiteral("/etc"));
    WaitFor(page.OpenEntryAsync(RowOf(rows, QStringLiteral("etc"))));
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(page.BrowseError(),
              Str("failure.sentence",
                  {Str("files.listAction"), QStringLiteral("Something went wrong. Details: No such file")}));
    EXPECT_FALSE(page.EmptyFolderVisible());
    EXPECT_FALSE(page.IsBrowsing());
}

// Browse starts in the login's home folder, or at the folder of a typed
// absolute path; folders come first whatever the server's order; a line
// from an earlier step goes when the operation or the file changes.
TEST_F(SftpToolTest, BrowseStartsAtHomeOrTheTypedFolderAndStaleLinesGo)
{
    sftp.Home = QStringLiteral("/home/ops");
    sftp.Folders.insert(QStringLiteral("/home/ops"), {{QStringLiteral("b.txt"), false, 1},
                                                      {QStringLiteral("src"), true, 0},
                                                      {QStringLiteral("A.txt"), false, 1},
                                                      {QStringLiteral("bin"), true, 0}});
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/home/ops"));
    EXPECT_TRUE(page.UpEnabled());
    EXPECT_EQ(RowNames(*page.Entries()), (QStringList{"bin", "src", "A.txt", "b.txt"}));
    WaitFor(page.GoUpAsync());
    EXPECT_EQ(sftp.Listed.last(), QStringLiteral("/home"));

    const std::pair<const char*, const char*> typed[] = {
        {"/etc/hosts", "/etc"}, {" /etc/ ", "/etc"}, {"/notes.txt", "/"}, {"notes.txt", "/home/ops"}};
    for (const auto& [path, folder] : typed) {
        page.setRemotePath(QString::fromUtf8(path));
        WaitFor(page.BrowseAsync());
        EXPECT_EQ(page.CurrentPath(), QString::fromUtf8(folder)) << path;
    }

    // "Choose the file first" goes once a file is chosen; a download's
    // outcome goes when the page switches to upload.
    page.setRemotePath(QStringLiteral("/up/x.bin"));
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusText(), Str("files.pickFirst"));
    page.pickFile(bed.LocalFile(QStringLiteral("x.bin"), "x"));
    EXPECT_TRUE(page.StatusText().isEmpty());
    page.setOperation(1);
    page.setRemotePath(QStringLiteral("/notes.txt"));
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusTone(), Tone::Success);
    page.setOperation(0);
    EXPECT_TRUE(page.StatusText().isEmpty());
}

// A slow listing of /a overtaken by a fast one of the top: the top's rows
// under the top's path, and /a's answer never lands.
TEST_F(SftpToolTest, OverlappingListingsShowTheNewestFolder)
{
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    sftp.Folders.insert(QStringLiteral("/a"), {{QStringLiteral("from-a"), false, 1}});
    sftp.ListHeld.Closed = true;
    page.Entries()->Replace({{QStringLiteral("a"), true, {}}});
    page.openEntry(0);
    ASSERT_TRUE(Eventually([&] { return sftp.ListHeld.Waiting() == 1; }));
    page.browse();
    ASSERT_TRUE(Eventually([&] { return sftp.ListHeld.Waiting() == 2; }));
    sftp.ListHeld.ReleaseLast();
    sftp.ListHeld.ReleaseOne();
    sftp.ListHeld.Closed = false;
    ASSERT_TRUE(Eventually([&] { return !page.IsBrowsing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/"));
    EXPECT_EQ(RowOf(*page.Entries(), QStringLiteral("from-a")), -1);
    EXPECT_EQ(RowNames(*page.Entries()).size(), 3);
    EXPECT_TRUE(page.BrowseError().isEmpty());
}

// The preview reads at most one byte more than it shows and then stops the
// download; a failed one is an alert.
TEST_F(SftpToolTest, PreviewReadsOnlyWhatItShows)
{
    auto& page = Open();
    sftp.Folders[QStringLiteral("/")].append({QStringLiteral("big.log"), false, 50'000'000});
    sftp.Files.insert(QStringLiteral("/big.log"), QByteArray(3'000'000, 'x'));
    RunAnswering(bed, page.BrowseAsync(), true);
    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("big.log"))));
    ASSERT_EQ(bed.Routes.Previews.size(), 1);
    EXPECT_EQ(bed.Routes.Taken.last(), QStringLiteral("preview:big.log"));
    EXPECT_EQ(bed.Routes.Previews.last().size(), SftpToolViewModel::PreviewReadBytes);
    EXPECT_LE(sftp.BytesSent, 4 * 65536);

    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("notes.txt"))));
    EXPECT_EQ(bed.Routes.Previews.last(), QByteArray("hello notes\n"));

    sftp.Files.remove(QStringLiteral("/notes.txt"));
    auto failing = page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("notes.txt")));
    EXPECT_EQ(bed.Answer(false), QStringLiteral("Something went wrong. Details: No such file"));
    WaitFor(std::move(failing));
    EXPECT_EQ(bed.Routes.Previews.size(), 2);
}

// Uploads name the file whose bytes went; a failure never leaves a progress
// text behind; downloads are whole or absent, under a name of their own.
TEST_F(SftpToolTest, TransfersReportTheirOutcome)
{
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    page.pickFile(bed.LocalFile(QStringLiteral("first.bin"), "first"));
    page.setRemotePath(QStringLiteral(" /up/first.bin "));
    sftp.TransferHeld.Closed = true;
    page.start();
    ASSERT_TRUE(Eventually([&] { return sftp.TransferHeld.Waiting() == 1; }));
    EXPECT_TRUE(page.IsTransferring());
    EXPECT_EQ(page.StatusText(), Str("files.uploading"));
    // Another pick while the upload runs does not change what it names.
    page.pickFile(bed.LocalFile(QStringLiteral("second.bin"), "second"));
    sftp.TransferHeld.Closed = false;
    sftp.TransferHeld.ReleaseOne();
    ASSERT_TRUE(Eventually([&] { return !page.IsTransferring(); }));
    EXPECT_EQ(page.StatusText(),
              Str("files.uploadDone", {QStringLiteral("first.bin"), QStringLiteral("/up/first.bin")}));
    EXPECT_EQ(sftp.Files.value(QStringLiteral("/up/first.bin")), QByteArray("first"));

    sftp.UploadAnswer = Core::Sftp::SftpUploadResult{
        Core::Fail(Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("Host key differs"), std::nullopt,
                                 Core::FailureStage::Identity)),
        {}};
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusText(),
              Str("failure.sentence",
                  {Str("files.uploadAction"),
                   Str("failure.withDetail", {Str("failure.identityChanged"), QStringLiteral("Host key differs")})}) +
                  QLatin1Char(' ') + Str("files.remoteUnchanged", {QStringLiteral("/up/first.bin")}));
    EXPECT_EQ(page.StatusTone(), Tone::Warning);
    EXPECT_FALSE(page.IsTransferring());

    page.pickFile(bed.LocalFile(QStringLiteral("gone.bin"), "x"));
    QFile::remove(bed.Local.filePath(QStringLiteral("gone.bin")));
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.IsTransferring());

    page.setOperation(1);
    page.setRemotePath(QStringLiteral("/notes.txt"));
    WriteAll(bed.Downloads.filePath(QStringLiteral("notes.txt")), "mine");
    WaitFor(page.StartAsync());
    const QString saved = bed.Downloads.filePath(QStringLiteral("notes (2).txt"));
    EXPECT_EQ(page.StatusText(), Str("files.downloadDone", {QDir::toNativeSeparators(saved)}));
    EXPECT_EQ(ReadAll(saved), QByteArray("hello notes\n"));
    EXPECT_EQ(ReadAll(bed.Downloads.filePath(QStringLiteral("notes.txt"))), QByteArray("mine"));

    page.setRemotePath(QStringLiteral("/missing.txt"));
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusText(),
              Str("failure.sentence",
                  {Str("files.downloadAction"), QStringLiteral("Something went wrong. Details: No such file")}));
    EXPECT_EQ(bed.DownloadedNames().size(), 2);
}

// An upload over an existing file asks first; a server that refuses the
// temporary file or its rename is asked about once more before the upload
// writes straight into the file; each outcome says what is on the server.
TEST_F(SftpToolTest, UploadsAskBeforeReplacingAndSayWhatIsLeft)
{
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    page.pickFile(bed.LocalFile(QStringLiteral("new.txt"), "new"));
    page.setRemotePath(QStringLiteral("/notes.txt"));

    QStringList asked;
    RunAnswering(bed, page.StartAsync(), false, &asked);
    EXPECT_EQ(asked,
              QStringList({Str("files.replaceQuestion", {QStringLiteral("/notes.txt"), QStringLiteral("new.txt")})}));
    EXPECT_EQ(page.StatusText(), QStringLiteral("Nothing was uploaded. /notes.txt on the server is unchanged."));
    EXPECT_EQ(sftp.Files.value(QStringLiteral("/notes.txt")), QByteArray("hello notes\n"));

    RunAnswering(bed, page.StartAsync(), true);
    EXPECT_EQ(page.StatusText(), QStringLiteral("Uploaded new.txt to /notes.txt."));
    EXPECT_EQ(sftp.Files.value(QStringLiteral("/notes.txt")), QByteArray("new"));

    struct Row {
        const char* name;
        Core::Sftp::SftpUploadResult answer;
        bool cancel;
        QString status;
    };
    const QString gone = QStringLiteral("/.a.bin.1f2e3d4c.part");
    const auto cancelled = Core::Fail(Core::Failure(Core::FailureKind::Cancelled, QStringLiteral("Cancelled.")));
    const Row rows[] = {
        {"failure",
         {FakeSftp::Failed(QStringLiteral("Connection lost.")), {}},
         false,
         QStringLiteral(
             "The upload failed. Something went wrong. Details: Connection lost. /a.bin on the server is unchanged.")},
        {"failure leaving the temporary file",
         {FakeSftp::Failed(QStringLiteral("Connection lost.")), {{}, Core::UploadRemains::TemporaryLeft, gone}},
         false,
         QStringLiteral(
             "The upload failed. Something went wrong. Details: Connection lost. /a.bin on the server is unchanged, but the partial copy "
             "/.a.bin.1f2e3d4c.part could not be removed.")},
        {"cancel", {cancelled, {}}, true, QStringLiteral("Upload cancelled. /a.bin on the server is unchanged.")},
        {"cancel in place",
         {cancelled, {{}, Core::UploadRemains::TargetIncomplete, {}}},
         true,
         QStringLiteral("Upload cancelled. /a.bin on the server is now incomplete.")},
        {"cancel after the upload completed", {{}, {}}, true, QStringLiteral("Uploaded new.txt to /a.bin.")},
    };
    page.setRemotePath(QStringLiteral("/a.bin"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sftp.UploadAnswer = row.answer;
        sftp.BeforeUploadAnswer = [&] {
            if (row.cancel) {
                page.cancelTransfer();
            }
        };
        WaitFor(page.StartAsync());
        EXPECT_EQ(page.StatusText().toStdString(), row.status.toStdString());
        EXPECT_EQ(page.StatusTone(), row.answer.Outcome ? Tone::Success : row.cancel ? Tone::Neutral : Tone::Danger);
    }
    sftp.BeforeUploadAnswer = {};

    // Refused temporary file: asked, then written in place.
    sftp.UploadAnswer.reset();
    sftp.Plans.clear();
    sftp.BeforeUploadAnswer = [&] {
        if (!sftp.Plans.last().InPlace) {
            sftp.UploadAnswer = Core::Sftp::SftpUploadResult{FakeSftp::Failed(QStringLiteral("Permission denied.")),
                                                             {Core::UploadRefusal::TemporaryRefused}};
        } else {
            sftp.UploadAnswer.reset();
        }
    };
    asked.clear();
    RunAnswering(bed, page.StartAsync(), true, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral(
        "The server refused a temporary file beside /a.bin: Something went wrong. Details: Permission denied.")));
    EXPECT_EQ(sftp.Plans, (QList<Core::UploadPlan>{{false, false}, {false, true}}));
    EXPECT_EQ(page.StatusText(), QStringLiteral("Uploaded new.txt to /a.bin."));
    sftp.BeforeUploadAnswer = {};
}

// Cancel stops a download and keeps nothing of it; progress only grows.
TEST_F(SftpToolTest, CancelledDownloadLeavesNothing)
{
    auto& page = Open();
    RunAnswering(bed, page.BrowseAsync(), true);
    sftp.Files.insert(QStringLiteral("/big.bin"), RandomBytes(10 * 65536));
    page.setOperation(1);
    page.setRemotePath(QStringLiteral("/big.bin"));
    QList<double> seen;
    QObject::connect(&page, &SftpToolViewModel::progressChanged, [&] { seen.append(page.Progress()); });
    sftp.TransferHeld.Closed = true;
    page.start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Eventually([&] { return sftp.TransferHeld.Waiting() == 1; }));
        sftp.TransferHeld.ReleaseOne();
    }
    ASSERT_TRUE(Eventually([&] { return sftp.TransferHeld.Waiting() == 1 && page.Progress() > 0.1; }));
    page.cancelTransfer();
    ASSERT_TRUE(Eventually([&] { return !page.IsTransferring(); }));
    EXPECT_EQ(page.StatusText(), Str("files.cancelled"));
    EXPECT_TRUE(bed.DownloadedNames().isEmpty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    sftp.TransferHeld.Closed = false;
}

// An identity added through the quick form is chosen when it is stored.
TEST_F(SftpToolTest, ChoosesTheIdentityAddedFromThePage)
{
    auto& page = Open();
    page.setIdentityIndex(-1);
    page.addIdentity();
    EXPECT_EQ(bed.Routes.Taken.last(), QStringLiteral("quickIdentity"));
    const auto added = bed.AddIdentity(QStringLiteral("new"), QStringLiteral("n"), QStringLiteral("p"));
    ASSERT_TRUE(Eventually([&] { return page.IdentityIndex() == 1; }));
    EXPECT_EQ(page.Identities().at(1).Id, added.Id);
    EXPECT_FALSE(page.NoCredentialsVisible());
}

// The page closes while each await of an operation is pending: nothing
// touches it afterwards and it goes once the work ended.
TEST_F(SftpToolTest, ClosingMidwayEveryAwait)
{
    struct Step {
        const char* name;
        std::function<void(FilesBed&, FakeSftp&, FakeHostKeys&, SftpToolViewModel&)> hold;
        std::function<void(FilesBed&, FakeSftp&, FakeHostKeys&)> release;
    };
    auto confirmFirst = [](FilesBed& b, SftpToolViewModel& p) { RunAnswering(b, p.BrowseAsync(), true); };
    const Step steps[] = {
        {"probe",
         [](FilesBed&, FakeSftp&, FakeHostKeys& k, SftpToolViewModel& p) {
             k.Held.Closed = true;
             p.browse();
         },
         [](FilesBed&, FakeSftp&, FakeHostKeys& k) { k.Held.Closed = false; }},
        {"question",
         [](FilesBed& b, FakeSftp&, FakeHostKeys&, SftpToolViewModel& p) {
             p.browse();
             ASSERT_TRUE(Eventually([&] { return b.Dialogs.IsOpen(); }));
         },
         [](FilesBed&, FakeSftp&, FakeHostKeys&) {}},
        {"listing",
         [confirmFirst](FilesBed& b, FakeSftp& s, FakeHostKeys&, SftpToolViewModel& p) {
             confirmFirst(b, p);
             s.ListHeld.Closed = true;
             p.browse();
         },
         [](FilesBed&, FakeSftp& s, FakeHostKeys&) { s.ListHeld.ReleaseOne(); }},
        {"upload",
         [confirmFirst](FilesBed& b, FakeSftp& s, FakeHostKeys&, SftpToolViewModel& p) {
             confirmFirst(b, p);
             p.pickFile(b.LocalFile(QStringLiteral("u.bin"), "u"));
             p.setRemotePath(QStringLiteral("/u.bin"));
             s.TransferHeld.Closed = true;
             p.start();
         },
         [](FilesBed&, FakeSftp& s, FakeHostKeys&) { s.TransferHeld.ReleaseOne(); }},
        {"download",
         [confirmFirst](FilesBed& b, FakeSftp& s, FakeHostKeys&, SftpToolViewModel& p) {
             confirmFirst(b, p);
             p.setOperation(1);
             p.setRemotePath(QStringLiteral("/notes.txt"));
             s.TransferHeld.Closed = true;
             p.start();
         },
         [](FilesBed&, FakeSftp& s, FakeHostKeys&) { s.TransferHeld.ReleaseOne(); }},
        {"preview",
         [confirmFirst](FilesBed& b, FakeSftp& s, FakeHostKeys&, SftpToolViewModel& p) {
             confirmFirst(b, p);
             s.TransferHeld.Closed = true;
             p.previewEntry(1);
         },
         [](FilesBed&, FakeSftp& s, FakeHostKeys&) { s.TransferHeld.ReleaseOne(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        FilesBed localBed;
        localBed.AddIdentity(QStringLiteral("ops"), QStringLiteral("deploy"), QStringLiteral("pw"));
        FakeSftp localSftp;
        localSftp.Folders = sftp.Folders;
        localSftp.Files = sftp.Files;
        FakeHostKeys localKeys;
        auto& page = localBed.Show(std::make_unique<SftpToolViewModel>(localBed.Services(), localSftp, localKeys));
        page.setHost(QStringLiteral("files.lan"));
        page.setAuthMethod(1);
        page.setIdentityIndex(0);
        step.hold(localBed, localSftp, localKeys, page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ClosePageMidway(*localBed.Navigator, &page, [&] {
            if (localSftp.ListHeld.Waiting() + localSftp.TransferHeld.Waiting() + localKeys.Held.Waiting() > 0 ||
                std::string(step.name) == "question") {
                step.release(localBed, localSftp, localKeys);
            }
        }));
    }
}

namespace {

// The loopback sshd with a folder its user owns, and SFTP pages over the real
// service and host-key probe that log in to it with its password.
class SftpToolPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        sshd = SshdFixture::Start();
        ASSERT_TRUE(sshd);
        folder = sshd->Directory() + QStringLiteral("/files");
        QDir().mkpath(folder);
        const struct passwd* account = ::getpwnam(SshdFixture::User);
        ASSERT_NE(account, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), account->pw_uid, account->pw_gid), 0);
        bed.AddIdentity(QStringLiteral("test"), QString::fromLatin1(SshdFixture::User),
                        QString::fromLatin1(SshdFixture::Password));
    }

    SftpToolViewModel& Open()
    {
        auto& page = bed.Show(std::make_unique<SftpToolViewModel>(bed.Services(), sftp, hostKeys));
        page.setHost(QStringLiteral("127.0.0.1"));
        page.setPort(QString::number(sshd->Port()));
        page.setAuthMethod(1);
        page.setIdentityIndex(0);
        return page;
    }

    std::unique_ptr<SshdFixture> sshd;
    QString folder;
    FilesBed bed;
    Core::Sftp::SftpService sftp{*bed.Phone.Credentials};
    Core::Ssh::HostKeyVerificationService hostKeys;
};

} // namespace

// Against the loopback sshd: the prompt shows ssh-keygen's fingerprint and a
// second browse asks nothing; a 5 MiB file goes up and comes back byte for
// byte with progress that only grows and ends at 1; a changed host key is
// asked about by the browse that meets it; a large log previews its first bytes only; a page closed during
// a download stops it and keeps nothing.
TEST_F(SftpToolPeerTest, AgainstTheLoopbackSshd)
{
    WriteAll(folder + QStringLiteral("/server.log"), QByteArray(8'000'000, 'L'));
    auto& page = Open();

    QStringList asked;
    // From the top of the tree, typed; Browse would start in the home folder.
    page.setRemotePath(QStringLiteral("/"));
    RunAnswering(bed, page.BrowseAsync(), true, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(sshd->HostKeyFingerprint()));
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/"));
    ASSERT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const int row = RowOf(*page.Entries(), part);
        ASSERT_GE(row, 0) << part.toStdString();
        RunAnswering(bed, page.OpenEntryAsync(row), true, &asked);
    }
    EXPECT_EQ(page.CurrentPath(), folder);
    EXPECT_EQ(asked.size(), 1);

    RoundTrip(bed, page, folder + QStringLiteral("/payload.bin"), folder + QStringLiteral("/payload.bin"));

    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("server.log"))));
    ASSERT_EQ(bed.Routes.Previews.size(), 1);
    EXPECT_EQ(bed.Routes.Previews.last(), QByteArray(SftpToolViewModel::PreviewReadBytes, 'L'));

    // The key changes: the browse that meets it asks, naming the old key
    // first; declined, nothing is listed.
    const QString before = sshd->HostKeyFingerprint();
    sshd->RestartWithNewHostKey();
    asked.clear();
    RunAnswering(bed, page.BrowseAsync(), false, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), Str("trust.changedMessage", {before, sshd->HostKeyFingerprint()}));
    EXPECT_EQ(page.BrowseError(), Str("failure.declined"));
    EXPECT_EQ(page.Entries()->rowCount(), 0);

    // A new page asks about the new key; closed during a download, it stops
    // the transfer and keeps nothing.
    WriteSparse(folder + QStringLiteral("/big.bin"), qint64(1) << 30);
    auto& next = Open();
    asked.clear();
    RunAnswering(bed, next.BrowseAsync(), true, &asked);
    EXPECT_EQ(asked.size(), 1);
    CloseDuringDownload(bed, next, folder + QStringLiteral("/big.bin"));
}

// The server's session ends in the middle of a download (its processes
// killed): in German, the page says the connection was lost during the work,
// with neither the library's English words nor a status code.
TEST_F(SftpToolPeerTest, ASessionDroppedMidDownloadIsSaidInGerman)
{
    WriteSparse(folder + QStringLiteral("/big.bin"), qint64(1) << 30);

    InGerman german;
    auto& page = Open();
    page.setRemotePath(folder);
    RunAnswering(bed, page.BrowseAsync(), true);
    ASSERT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();

    bool dropped = false;
    auto drop = QObject::connect(&page, &App::Pages::Files::FileTransferViewModel::progressChanged, [&] {
        if (page.Progress() > 0 && !std::exchange(dropped, true)) {
            for (qint64 pid : sshd->SessionProcesses()) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
    });
    page.setOperation(1);
    page.setRemotePath(folder + QStringLiteral("/big.bin"));
    WaitFor(page.StartAsync());
    QObject::disconnect(drop);
    ASSERT_TRUE(dropped);
    const QString said = page.StatusText();
    EXPECT_TRUE(said.contains(QStringLiteral("abgebrochen, bevor die Arbeit fertig war"))) << said.toStdString();
    for (const char* foreign : {"connection", "Connection", "SSH_FX", "lost", "Socket"}) {
        EXPECT_FALSE(said.contains(QString::fromLatin1(foreign))) << said.toStdString();
    }
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
}

// A write the server refuses with a failure status (/dev/full, after the
// replace and the write in place were agreed): in German, the server's error
// with the reason in German, then what was left.
TEST_F(SftpToolPeerTest, ARefusedWriteIsExplainedInGerman)
{
    InGerman german;
    auto& page = Open();
    page.setRemotePath(folder);
    RunAnswering(bed, page.BrowseAsync(), true);
    ASSERT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();

    const QString full = QStringLiteral("/dev/full");
    page.pickFile(bed.LocalFile(QStringLiteral("report.bin"), RandomBytes(100'000, 5)));
    page.setOperation(0);
    page.setRemotePath(full);
    QStringList asked;
    RunAnswering(bed, page.StartAsync(), true, &asked);
    ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
    EXPECT_EQ(asked.last(), Str("files.temporaryRefused", {full, Str("failure.accessDenied")}));
    const QString sentence = Str(
        "failure.sentence", {Str("files.uploadAction"),
                             Str("failure.withDetail", {Str("failure.hostError"), Str("sftp.writeFailed", {full})})});
    EXPECT_TRUE(page.StatusText().startsWith(sentence)) << page.StatusText().toStdString();
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
}

// An account whose forced command is not the SFTP server: the subsystem
// never answers, which the page says in German.
TEST(SftpToolForcedCommandTest, ARefusedSubsystemIsExplainedInGerman)
{
    TOLLGARD_REQUIRE_SSHD();
    SshdFixture::Options options;
    options.ForceCommand = QStringLiteral("/bin/false");
    auto sshd = SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    InGerman german;
    FilesBed bed;
    bed.AddIdentity(QStringLiteral("test"), QString::fromLatin1(SshdFixture::User),
                    QString::fromLatin1(SshdFixture::Password));
    Core::Sftp::SftpService sftp{*bed.Phone.Credentials};
    Core::Ssh::HostKeyVerificationService hostKeys;
    auto& page = bed.Show(std::make_unique<SftpToolViewModel>(bed.Services(), sftp, hostKeys));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(sshd->Port()));
    page.setAuthMethod(1);
    page.setIdentityIndex(0);
    RunAnswering(bed, page.BrowseAsync(), true);
    EXPECT_EQ(
        page.BrowseError(),
        Str("failure.sentence", {Str("files.listAction"),
                                 Str("failure.withDetail", {Str("failure.hostError"), Str("sftp.subsystemRefused")})}));
}

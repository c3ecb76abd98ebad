#include "tests/support/FakeSmbServer.h"

#include "core/async/WaitFor.h"
#include "core/smb/Smb2Session.h"
#include "core/smb/SmbClientService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"

#include <QCoreApplication>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Smb;
using Tollgard::Tests::FailedKind;
using Tollgard::Tests::FailedMessage;
using Tollgard::Tests::FailedStatement;
using Tollgard::Tests::FakeSmbServer;
using Tollgard::Tests::SmbRequest;

namespace {

const QString Host = QStringLiteral("127.0.0.1");
const QString Password = QString::fromLatin1(FakeSmbServer::Password);

QString Message(const std::optional<QString>& message) { return message.value_or(QStringLiteral("<none>")); }

template<typename T>
T Get(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<T>(b.constData() + at);
}

QList<std::uint16_t> Commands(const FakeSmbServer& server)
{
    QList<std::uint16_t> commands;
    for (const SmbRequest& r : server.Requests())
        commands << r.Command;
    return commands;
}

struct Fixture {
    explicit Fixture(FakeSmbServer::Options options = {}) : Server(std::move(options)) {}
    SmbListResult List(const QString& password = Password)
    {
        return Async::WaitFor(Service.ListDirectoryAsync(
            SmbConnection{Host, Server.Port(), QStringLiteral("s"), QStringLiteral("u"), password, QString()},
            QString(), Async::CancellationToken::None()));
    }
    SmbDownloadResult Download(SmbProgress progress = {})
    {
        return Async::WaitFor(Service.DownloadAsync(
            SmbConnection{Host, Server.Port(), QStringLiteral("s"), QStringLiteral("u"), Password, QString()},
            QStringLiteral("f"), progress, Async::CancellationToken::None()));
    }
    SmbTransferResult Upload(const QByteArray& data, SmbProgress progress = {})
    {
        return Async::WaitFor(Service.UploadAsync(
            SmbConnection{Host, Server.Port(), QStringLiteral("s"), QStringLiteral("u"), Password, QString()},
            QStringLiteral("f"), data, progress, Async::CancellationToken::None()));
    }
    FakeSmbServer Server;
    SmbClientService Service{std::chrono::seconds(5)};
};

TEST(Smb2Session, NumbersSignsAndTearsDownEveryRequest)
{
    Fixture f({.DirectoryPages = {{QStringLiteral("a")}}});
    const SmbListResult listed = f.List();
    ASSERT_TRUE(listed.Entries.has_value()) << Message(FailedMessage(listed.Entries)).toStdString();

    const QList<SmbRequest>& requests = f.Server.Requests();
    // NEGOTIATE, two SESSION_SETUPs, TREE_CONNECT, CREATE, two QUERY_DIRECTORY, CLOSE, TREE_DISCONNECT, LOGOFF.
    ASSERT_EQ(Commands(f.Server), (QList<std::uint16_t>{0, 1, 1, 3, 5, 14, 14, 6, 4, 2}));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const SmbRequest& r = requests[i];
        EXPECT_EQ(r.MessageId, std::uint64_t(i));
        const bool signedRequest = i >= 3;
        EXPECT_EQ(r.Flags, signedRequest ? 8u : 0u) << i;
        if (signedRequest) {
            QByteArray zeroed = r.Message;
            zeroed.replace(48, 16, QByteArray(16, '\0'));
            EXPECT_EQ(r.Message.mid(48, 16), FakeSmbServer::HmacSha256(f.Server.SessionKey(), zeroed).left(16)) << i;
            EXPECT_EQ(r.SessionId, 0x77u);
        }
    }
    EXPECT_EQ(requests[0].SessionId, 0u);
    EXPECT_EQ(requests[2].SessionId, 0x77u);
    EXPECT_EQ(requests[4].TreeId, 5u);
    // The NEGOTIATE body: 2.0.2 and 2.1, signing enabled, a random client GUID.
    const QByteArray negotiate = requests[0].Body;
    EXPECT_EQ(negotiate.left(12), QByteArray::fromHex("240002000100000000000000"));
    EXPECT_EQ(negotiate.mid(28), QByteArray::fromHex("000000000000000002021002"));
    // The security buffer holds the bare NTLM message, no SPNEGO around it.
    EXPECT_EQ(requests[1].Message.mid(88, 8), QByteArray("NTLMSSP\0", 8));
    // Paging: the first QUERY_DIRECTORY restarts the scan, the next continues it.
    EXPECT_EQ(requests[5].Body[3], 1);
    EXPECT_EQ(requests[6].Body[3], 0);
}

TEST(Smb2Session, NegotiateClampsSizesAndRefusesOtherDialects)
{
    const struct {
        std::uint32_t offered;
        std::uint32_t kept;
    } sizes[] = {{8388608, 1048576}, {1024, 4096}, {65536, 65536}};
    for (const auto& c : sizes) {
        FakeSmbServer server({.MaxReadSize = c.offered, .MaxWriteSize = c.offered});
        auto session = Async::WaitFor(Smb2Session::ConnectAsync(Host, server.Port(), Async::CancellationToken::None()));
        EXPECT_EQ(session->MaxReadSize(), c.kept);
        EXPECT_EQ(session->MaxWriteSize(), c.kept);
        Async::WaitFor(session->DisposeAsync());
    }

    const struct {
        FakeSmbServer::Options options;
        const char* message;
    } failures[] = {
        {{.Dialect = 0x0300},
         "The server chose SMB dialect 0x0300, but this client speaks only SMB 2.0.2 and 2.1 (0x0202, 0x0210)."},
        {{.NegotiateStatus = 0xC0000001}, "SMB2 negotiation failed: 0xC0000001"},
    };
    for (const auto& c : failures) {
        Fixture f(c.options);
        const SmbListResult listed = f.List();
        EXPECT_EQ(Message(FailedMessage(listed.Entries)), QString::fromUtf8(c.message));
        // Nothing follows the failed NEGOTIATE, and the connection is closed.
        EXPECT_EQ(f.Server.Requests().size(), 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.Server.ClientClosed());
    }
}

// After a rejected login the teardown logs off the half-made session, unsigned,
// and has no tree to disconnect.
TEST(Smb2Session, RejectedLoginIsReportedAndLoggedOffUnsigned)
{
    Fixture f({.SecondSessionSetupStatus = 0xC000006D});
    EXPECT_EQ(Message(FailedMessage(f.List().Entries)),
              QStringLiteral("The server rejected the user name or password."));
    ASSERT_EQ(Commands(f.Server), (QList<std::uint16_t>{0, 1, 1, 2}));
    EXPECT_EQ(f.Server.Requests().last().Flags, 0u);
    EXPECT_EQ(f.Server.Requests().last().SessionId, 0x77u);

    Fixture other({.SecondSessionSetupStatus = 0xC0000022});
    EXPECT_EQ(Message(FailedMessage(other.List().Entries)), QStringLiteral("SMB2 authentication failed: 0xC0000022"));
}

TEST(Smb2Session, InterimRepliesAreSkipped)
{
    Fixture f({.InterimBeforeEveryReply = true, .DirectoryPages = {{QStringLiteral("x"), QStringLiteral("d/")}}});
    const SmbListResult listed = f.List();
    ASSERT_TRUE(listed.Entries.has_value()) << Message(FailedMessage(listed.Entries)).toStdString();
    EXPECT_EQ(*listed.Entries, (QList<SmbDirectoryEntry>{{QStringLiteral("x"), false, 1000},
                                                         {QStringLiteral("d"), true, std::nullopt}}));
}

TEST(Smb2Session, ForgedReplySignaturesAreRefused)
{
    Fixture f({.ForgeSignatures = true, .DirectoryPages = {{QStringLiteral("x")}}});
    EXPECT_EQ(Message(FailedMessage(f.List().Entries)),
              QStringLiteral("The server's reply failed its signature check."));
}

TEST(Smb2Session, ListingsAreCollectedAcrossPagesWithoutDotEntries)
{
    QStringList first{QStringLiteral("."), QStringLiteral("..")};
    QStringList second;
    for (int i = 0; i < 300; ++i)
        (i < 150 ? first : second) << QStringLiteral("name-%1").arg(i);
    Fixture f({.DirectoryPages = {first, second, {QStringLiteral("last")}}});
    const SmbListResult listed = f.List();
    ASSERT_TRUE(listed.Entries.has_value());
    ASSERT_EQ(listed.Entries->size(), 301);
    EXPECT_EQ(listed.Entries->first().Name, QStringLiteral("name-0"));
    EXPECT_EQ(listed.Entries->last().Name, QStringLiteral("last"));

    Fixture onlyDots({.DirectoryPages = {{QStringLiteral("."), QStringLiteral("..")}}});
    EXPECT_EQ(onlyDots.List().Entries, QList<SmbDirectoryEntry>());
    Fixture none({});
    EXPECT_EQ(none.List().Entries, QList<SmbDirectoryEntry>());
}

// A successful page with nothing on it ends the listing: asking again
// would never end against a server that answers so.
TEST(Smb2Session, AnEmptyPageEndsTheListing)
{
    Fixture f({.DirectoryPages = {{QStringLiteral("a")}, {}, {QStringLiteral("never")}}});
    const SmbListResult listed = f.List();
    ASSERT_TRUE(listed.Entries.has_value()) << Message(FailedMessage(listed.Entries)).toStdString();
    EXPECT_EQ(listed.Entries, (QList<SmbDirectoryEntry>{{QStringLiteral("a"), false, 1000}}));
}

// Servers sign no guest or null session: after such a login nothing is
// signed either way, and a named user made a guest is told so.
TEST(Smb2Session, GuestAndNullSessionsAreNotSigned)
{
    for (const std::uint16_t flags : {std::uint16_t(1), std::uint16_t(2)}) {
        SCOPED_TRACE(flags);
        Fixture f({.SessionFlags = flags, .DirectoryPages = {{QStringLiteral("a")}}});
        const SmbListResult listed = f.List();
        ASSERT_TRUE(listed.Entries.has_value()) << Message(FailedMessage(listed.Entries)).toStdString();
        EXPECT_EQ(listed.Notice, UserText::Of("smb.mappedToGuest"));
        for (const SmbRequest& r : f.Server.Requests())
            EXPECT_EQ(r.Flags, 0u) << r.Command;
    }
}

// QTcpSocket keeps 16 bits of a port; a port outside 1-65535 fails before
// anything is sent.
TEST(Smb2Session, PortsOutsideTheRangeFailBeforeConnecting)
{
    Fixture f({});
    for (const int port : {0, -1, 65536, 44500 + 65536}) {
        const SmbListResult listed = Async::WaitFor(f.Service.ListDirectoryAsync(
            SmbConnection{Host, port, QStringLiteral("s"), QStringLiteral("u"), Password, QString()}, QString(),
            Async::CancellationToken::None()));
        EXPECT_FALSE(listed.Entries.has_value());
        EXPECT_EQ(FailedKind(listed.Entries), FailureKind::InvalidInput);
        EXPECT_EQ(FailedStatement(listed.Entries), UserText::Of("files.portOutOfRange", {QString::number(port)}));
    }
    EXPECT_TRUE(f.Server.Requests().isEmpty());
}

TEST(Smb2Session, WritesInChunksAtGrowingOffsetsAndRefusesShortWrites)
{
    Fixture f;
    QList<double> progress;
    const QByteArray data(150'000, 'w');
    ASSERT_TRUE(f.Upload(data, [&](double p) { progress << p; }).Outcome.has_value());
    EXPECT_EQ(f.Server.Writes,
              (QList<std::pair<std::uint64_t, std::uint32_t>>{{0, 65536}, {65536, 65536}, {131072, 18928}}));
    ASSERT_EQ(progress.size(), 3);
    EXPECT_NEAR(progress[0], 0.437, 0.001);
    EXPECT_NEAR(progress[1], 0.874, 0.001);
    EXPECT_EQ(progress[2], 1.0);
    EXPECT_TRUE(f.Server.Written == data);

    Fixture shortWrites({.WriteShortBy = 1});
    const SmbTransferResult failed = shortWrites.Upload(data);
    EXPECT_FALSE(failed.Outcome.has_value());
    EXPECT_EQ(Message(FailedMessage(failed.Outcome)),
              QStringLiteral("The server wrote 65535 of 65536 bytes at offset 0."));
    // The temporary file went again, over a session of its own.
    EXPECT_EQ(failed.Upload, UploadReport{});
}

// What the server answers becomes the kind the page words: a full disk, a
// missing right, a session that ends in the middle of a transfer.
TEST(Smb2Session, RefusedWritesAndDroppedSessionsKeepTheirKind)
{
    struct Case {
        const char* name;
        FakeSmbServer::Options options;
        FailureKind kind;
    };
    const Case cases[] = {
        {"disk full", {.WriteStatus = 0xC000007F}, FailureKind::DiskFull},
        {"quota", {.WriteStatus = 0xC0000044}, FailureKind::DiskFull},
        {"access denied", {.WriteStatus = 0xC0000022}, FailureKind::AccessDenied},
        {"other status", {.WriteStatus = 0xC0000001}, FailureKind::HostError},
        {"dropped at the write", {.DropAtCommand = 9}, FailureKind::ConnectionLost},
    };
    for (const Case& c : cases) {
        Fixture f(c.options);
        const SmbTransferResult result = f.Upload(QByteArray(1000, 'd'));
        EXPECT_FALSE(result.Outcome.has_value()) << c.name;
        EXPECT_EQ(FailedKind(result.Outcome), c.kind)
            << c.name << ": " << Message(FailedMessage(result.Outcome)).toStdString();
    }
    Fixture dropped({.DropAtCommand = 8});
    const SmbDownloadResult download = dropped.Download();
    EXPECT_EQ(FailedKind(download.Data), FailureKind::ConnectionLost)
        << Message(FailedMessage(download.Data)).toStdString();
    // A status without a kind of its own is the server's error, stated with
    // the status for the page; the English message stays for the logs.
    Fixture other({.WriteStatus = 0xC0000001});
    const SmbTransferResult refused = other.Upload(QByteArray(1000, 'd'));
    EXPECT_EQ(FailedStatement(refused.Outcome), UserText::Reason("smb.writeFailed", {QStringLiteral("0xC0000001")}));
    EXPECT_EQ(Message(FailedMessage(refused.Outcome)), QStringLiteral("Writing failed: 0xC0000001"));
}

// The temporary file beside the target is refused as any other request is:
// by its status, so a full disk or a missing right says so, and the upload
// offers to write in place.
TEST(Smb2Session, ARefusedTemporaryFileIsReportedByItsStatus)
{
    const struct {
        std::uint32_t status;
        FailureKind kind;
    } cases[] = {
        {0xC000007F, FailureKind::DiskFull},
        {0xC0000022, FailureKind::AccessDenied},
        {0xC0000035, FailureKind::HostError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Fixture f({.NewFileStatus = c.status});
        const SmbTransferResult result = f.Upload(QByteArray(1000, 't'));
        EXPECT_FALSE(result.Outcome.has_value());
        EXPECT_EQ(result.Upload.Refusal, UploadRefusal::TemporaryRefused);
        EXPECT_EQ(FailedKind(result.Outcome), c.kind);
        EXPECT_TRUE(f.Server.Writes.isEmpty());
    }
    Fixture taken({.NewFileStatus = 0xC0000035});
    const SmbTransferResult collision = taken.Upload(QByteArray(1000, 't'));
    ASSERT_TRUE(FailedStatement(collision.Outcome));
    EXPECT_EQ(FailedStatement(collision.Outcome)->Key, QStringLiteral("smb.pathExists"));
}

// A cancel while WRITEs are in flight leaves their replies on the wire: the
// connection is out of step, so it is closed without TREE_DISCONNECT and
// LOGOFF, which would otherwise read those replies as their own answers.
TEST(Smb2Session, ACancelWithWritesInFlightClosesWithoutTheTeardown)
{
    Fixture f({.HoldLaterWrites = true});
    Async::CancellationTokenSource cancel;
    const SmbProgress stop = [&](double) { cancel.Cancel(); };
    const SmbTransferResult result = Async::WaitFor(f.Service.UploadFromAsync(
        SmbConnection{Host, f.Server.Port(), QStringLiteral("s"), QStringLiteral("u"), Password, QString()},
        QStringLiteral("f"), UploadPlan{true, false}, SmbSource::FromBytes(QByteArray(1024 * 1024, 'c')), stop,
        cancel.Token()));
    EXPECT_FALSE(result.Outcome.has_value());
    EXPECT_EQ(FailedKind(result.Outcome), FailureKind::Cancelled);
    // The upload's own connection ends at its last WRITE; the temporary file
    // goes over a second one, which says goodbye politely.
    const QList<std::uint16_t> commands = Commands(f.Server);
    const qsizetype second = [&] {
        for (qsizetype i = 1; i < f.Server.Requests().size(); ++i)
            if (f.Server.Requests()[i].MessageId == 0)
                return i;
        return f.Server.Requests().size();
    }();
    ASSERT_LT(second, commands.size()) << "no second connection for the temporary file: "
                                       << ::testing::PrintToString(commands);
    const QList<std::uint16_t> upload = commands.mid(0, second);
    EXPECT_EQ(upload.last(), 9) << "after the cut: " << upload.last();
    EXPECT_FALSE(upload.contains(4));
    EXPECT_FALSE(upload.contains(2));
    EXPECT_GT(upload.count(9), 1);
    EXPECT_EQ(commands.mid(commands.size() - 2), (QList<std::uint16_t>{4, 2}));
    EXPECT_EQ(result.Upload.Remains, UploadRemains::Unchanged);
}

// Large transfers are charged one credit per 64 KiB and the message id moves by
// the charge; a single credit for a 1 MiB READ is refused by real servers.
TEST(Smb2Session, LargeTransfersChargeOneCreditPer64KiB)
{
    Fixture f({.Capabilities = 0x4, .MaxReadSize = 1048576, .MaxWriteSize = 1048576});
    f.Server.File = QByteArray(2 * 1048576 + 10, 'r');
    QList<double> progress;
    const SmbDownloadResult down = f.Download([&](double p) { progress << p; });
    ASSERT_TRUE(down.Data.has_value()) << Message(FailedMessage(down.Data)).toStdString();
    EXPECT_TRUE(down.Data == f.Server.File);
    EXPECT_EQ(f.Server.ReadLengths, (QList<std::uint32_t>{1048576, 1048576, 10}));
    EXPECT_EQ(progress.last(), 1.0);
    ASSERT_TRUE(f.Upload(QByteArray(1048576 + 1, 'u')).Outcome.has_value());

    std::uint64_t expectedId = 0;
    for (const SmbRequest& r : f.Server.Requests()) {
        if (r.MessageId == 0)
            expectedId = 0; // the upload's own session
        EXPECT_EQ(r.MessageId, expectedId);
        const QByteArray& b = r.Body;
        const std::uint32_t bytes = r.Command == 8 ? Get<quint32>(b, 4) : r.Command == 9 ? Get<quint32>(b, 4) : 0;
        const std::uint16_t charge = bytes > 65536 ? static_cast<std::uint16_t>((bytes + 65535) / 65536) : 1;
        EXPECT_EQ(r.CreditCharge, charge) << "command " << r.Command;
        EXPECT_GE(r.CreditRequest, r.CreditCharge);
        expectedId += charge;
    }
}

TEST(Smb2Session, DownloadsEndAtTheReportedSizeOrTheServersEnd)
{
    Fixture exact;
    exact.Server.File = QByteArray(131072, 'e');
    QList<double> progress;
    ASSERT_TRUE(exact.Download([&](double p) { progress << p; }).Data.has_value());
    EXPECT_EQ(exact.Server.ReadLengths.size(), 2); // no READ past the end
    EXPECT_EQ(progress, (QList<double>{0.5, 1.0}));

    // Short replies are not the end of a file whose size is known.
    Fixture shortReads({.ReadAtMost = 50'000});
    shortReads.Server.File = QByteArray(200'000, 's');
    const SmbDownloadResult pieced = shortReads.Download();
    ASSERT_TRUE(pieced.Data.has_value());
    EXPECT_TRUE(pieced.Data == shortReads.Server.File);

    Fixture empty;
    int reports = 0;
    const SmbDownloadResult none = empty.Download([&](double) { ++reports; });
    EXPECT_TRUE(none.Data.has_value());
    EXPECT_EQ(none.Data, QByteArray(""));
    EXPECT_EQ(empty.Server.ReadLengths.size(), 1);
    EXPECT_EQ(reports, 0);
}

TEST(Smb2Session, BrokenFramesFailWithTheirOwnMessages)
{
    const QByteArray validHeaderOnly = [] {
        QByteArray h(64, '\0');
        h[0] = '\xfe';
        h[1] = 'S';
        h[2] = 'M';
        h[3] = 'B';
        return h;
    }();
    const struct {
        QByteArray raw;
        const char* message;
    } cases[] = {
        {QByteArray::fromHex("00000000"), "The server's reply does not have a valid SMB2 header."},
        {FakeSmbServer::Frame(QByteArray(64, 'x')), "The server's reply does not have a valid SMB2 header."},
        {FakeSmbServer::Frame(validHeaderOnly).left(30), "The SMB server closed the connection."},
        {QByteArray::fromHex("0000"), "The SMB server closed the connection."},
    };
    for (const auto& c : cases) {
        Fixture f({.RawAnswer = std::pair{0, c.raw}});
        EXPECT_EQ(Message(FailedMessage(f.List().Entries)), QString::fromUtf8(c.message)) << c.raw.toHex().constData();
    }
}

TEST(Smb2Wire, BuffersAndNamesAreLaidOutAsSent)
{
    QByteArray body(16, '\0');
    for (int i = 0; i < 16; ++i)
        body[i] = static_cast<char>(i);
    const auto withField = [&body](quint16 offset, quint16 length) {
        QByteArray b = body;
        qToLittleEndian<quint16>(offset, b.data() + 4);
        qToLittleEndian<quint16>(length, b.data() + 6);
        return b;
    };
    EXPECT_EQ(Smb2Session::ExtractOffsetLengthBuffer(withField(64, 0), 4), QByteArray());
    EXPECT_EQ(Smb2Session::ExtractOffsetLengthBuffer(withField(72, 8), 4), withField(72, 8).mid(8, 8));
    EXPECT_THROW(Smb2Session::ExtractOffsetLengthBuffer(withField(63, 8), 4), SmbProtocolException);
    EXPECT_THROW(Smb2Session::ExtractOffsetLengthBuffer(withField(73, 8), 4), SmbProtocolException);

    const QByteArray root = Smb2Session::BuildCreateBody(QString(), true, false);
    EXPECT_EQ(root.size(), 57);
    EXPECT_EQ(Get<quint16>(root, 44), 0);
    EXPECT_EQ(Get<quint16>(root, 46), 0);
    const struct {
        const char* path;
        const char* sent;
    } names[] = {{"a/b/c.txt", "a\\b\\c.txt"}, {"/a/b", "a\\b"}, {"\\\\x\\", "x\\"}};
    for (const auto& c : names) {
        const QByteArray create = Smb2Session::BuildCreateBody(QString::fromUtf8(c.path), false, true);
        const QString sent = QString::fromUtf16(reinterpret_cast<const char16_t*>(create.constData() + 56),
                                                Get<quint16>(create, 46) / 2);
        EXPECT_EQ(sent, QString::fromUtf8(c.sent));
        EXPECT_EQ(Get<quint16>(create, 44), 120);
        EXPECT_EQ(Get<quint32>(create, 36), 5u); // FILE_OVERWRITE_IF
    }
}

TEST(Smb2Wire, DirectoryWalkStopsAtANameRunningPastTheReply)
{
    QByteArray entries;
    for (const char* name : {"one", "two"}) {
        QByteArray e(94, '\0');
        const QString text = QString::fromLatin1(name);
        qToLittleEndian<quint32>(static_cast<quint32>(text.size() * 2), e.data() + 60);
        e += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        e += QByteArray(2, '\0');
        qToLittleEndian<quint32>(static_cast<quint32>(e.size()), e.data());
        entries += e;
    }
    QByteArray body(8, '\0');
    qToLittleEndian<quint16>(72, body.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(entries.size()), body.data() + 4);
    body += entries;
    EXPECT_EQ(Smb2Session::ParseDirectoryEntries(body).size(), 2);
    QByteArray cut = body;
    qToLittleEndian<quint32>(200, cut.data() + 8 + 102 + 60); // the second name claims 200 bytes
    const auto kept = Smb2Session::ParseDirectoryEntries(cut);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].Name, QStringLiteral("one"));
}

} // namespace

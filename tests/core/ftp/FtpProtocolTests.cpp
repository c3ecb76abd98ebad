// Protocol corners against a scripted peer: replies real servers do not send.
#include "core/async/WaitFor.h"
#include "core/ftp/FtpClientService.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/ResultParts.h"
#include "tests/support/ScriptedFtpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;
using Answer = ScriptedFtpServer::Answer;

namespace {

const QString Host = QStringLiteral("127.0.0.1");

// A well-behaved login, then whatever `rest` answers.
ScriptedFtpServer::Script LoginThen(std::function<Answer(const QByteArray&)> rest)
{
    return [rest](const QByteArray& command) -> Answer {
        if (command.startsWith("USER")) {
            return {{"331 Password please"}};
        }
        if (command.startsWith("PASS")) {
            return {{"230 Welcome"}};
        }
        if (command == "TYPE I") {
            return {{"200 Binary"}};
        }
        if (command == "QUIT") {
            return {{"221 Bye"}, std::nullopt, false, {}, true};
        }
        return rest(command);
    };
}

FtpListResult List(ScriptedFtpServer& server, const QString& user = QStringLiteral("u"))
{
    FtpClientService service;
    return Async::WaitFor(service.ListDirectoryAsync(Host, server.Port(), FtpSecurityMode::Plain, std::nullopt, user,
                                                     QStringLiteral("p"), QStringLiteral("/"),
                                                     Async::CancellationToken::None()));
}

TEST(FtpProtocolTests, LoginWithoutPasswordMultiLineGreetingAndMlsd125)
{
    ScriptedFtpServer* self = nullptr;
    ScriptedFtpServer server({"220-Welcome", "second line", "220 Ready"}, [&self](const QByteArray& command) -> Answer {
        if (command.startsWith("USER")) {
            return {{"230 No password needed"}};
        }
        if (command == "TYPE I") {
            return {{"200 Binary"}};
        }
        if (command == "PASV") {
            // Names another address (on loopback, where nothing listens on that
            // port): the client must still connect to the control peer.
            return {{self->PassiveReply("127,0,0,2")}};
        }
        if (command == "MLSD /") {
            return {{"125 Here it comes"},
                    QByteArray("type=dir;size=0; sub\r\n\r\ntype=file;size=3; a.txt\r\n"),
                    false,
                    {"226 Done"}};
        }
        return {{"221 Bye"}, std::nullopt, false, {}, true};
    });
    self = &server;

    const FtpListResult listing = List(server);
    ASSERT_TRUE(listing) << WhyFailed(listing);
    const QList<FtpDirectoryEntry> expected{{QStringLiteral("sub"), true, 0}, {QStringLiteral("a.txt"), false, 3}};
    EXPECT_EQ(*listing, expected);
    EXPECT_EQ(server.DataConnections(), 1);
    // The QUIT left before the client returned; the server reads it now.
    QDeadlineTimer deadline(2000);
    while (!server.Commands().contains("QUIT") && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QList<QByteArray> commands{"USER u", "TYPE I", "PASV", "MLSD /", "QUIT"};
    EXPECT_EQ(server.Commands(), commands);
}

TEST(FtpProtocolTests, MalformedOrRefusedRepliesBecomeFailedResults)
{
    struct Case {
        const char* name;
        QList<QByteArray> greeting;
        bool closeAfterGreeting;
        ScriptedFtpServer::Script script;
        QString expectedInMessage;
    };
    const auto pasvAnswers = [](QByteArray reply) {
        return LoginThen(
            [reply](const QByteArray& c) -> Answer { return c == "PASV" ? Answer{{reply}} : Answer{{"500 ?"}}; });
    };
    const ScriptedFtpServer::Script silent = [](const QByteArray&) -> Answer { return {}; };
    const QList<Case> cases{
        {"reply code not numeric", {"HTTP/1.0 400 Bad Request"}, false, silent, QStringLiteral("HTTP/1.0 400")},
        {"line too long", {"220 " + QByteArray(20000, 'x')}, false, silent, QStringLiteral("longer than")},
        {"closed during the greeting", {}, true, silent, QStringLiteral("last line received: \"\"")},
        {"closed inside a multi-line reply", {"220-Welcome"}, true, silent, QStringLiteral("\"220-Welcome\"")},
        {"passive numbers out of range",
         {"220 Ready"},
         false,
         pasvAnswers("227 Entering Passive Mode (127,0,0,1,300,1)"),
         QStringLiteral("300,1")},
        {"passive reply without numbers", {"220 Ready"}, false, pasvAnswers("227 Sure"), QStringLiteral("227 Sure")},
        {"passive mode refused", {"220 Ready"}, false, pasvAnswers("502 No passive"), QStringLiteral("502 No passive")},
        {"password refused",
         {"220 Ready"},
         false,
         [](const QByteArray& c) -> Answer { return c.startsWith("USER") ? Answer{{"331 pw"}} : Answer{{"530 Nope"}}; },
         QStringLiteral("530 Nope")},
        {"binary type refused",
         {"220 Ready"},
         false,
         [](const QByteArray& c) -> Answer { return c.startsWith("USER") ? Answer{{"230 ok"}} : Answer{{"504 No"}}; },
         QStringLiteral("504 No")},
        {"MLSD and LIST refused", {"220 Ready"}, false, nullptr, QStringLiteral("550 No listing")},
        // The goodbye then meets a closed connection, which is no error of its own.
        {"closed after the login",
         {"220 Ready"},
         false,
         LoginThen([](const QByteArray&) -> Answer {
             return {{}, std::nullopt, false, {}, true};
         }),
         QStringLiteral("before its reply was complete")},
    };
    for (const Case& c : cases) {
        ScriptedFtpServer* self = nullptr;
        ScriptedFtpServer::Script script = c.script;
        if (!script) {
            script = LoginThen([&self](const QByteArray& command) -> Answer {
                if (command == "PASV") {
                    return {{self->PassiveReply()}};
                }
                return command.startsWith("MLSD") ? Answer{{"500 Unknown command"}} : Answer{{"550 No listing"}};
            });
        }
        ScriptedFtpServer server(c.greeting, script, c.closeAfterGreeting);
        self = &server;
        const FtpListResult listing = List(server);
        ASSERT_FALSE(listing) << c.name;
        EXPECT_TRUE(listing.error().Message.contains(c.expectedInMessage)) << c.name << ": " << WhyFailed(listing);
    }
}

// A refused or broken transfer keeps the kind of the server's answer: a full
// disk, a name the account may not write, a session the server ends, a
// control connection that closes before the transfer's last reply.
TEST(FtpProtocolTests, TransferFailuresKeepTheirKind)
{
    struct Case {
        const char* name;
        bool upload;
        Answer answer;
        FailureKind kind;
    };
    const QList<Case> cases{
        {"disk full after the data",
         true,
         {{"150 Go"}, std::nullopt, true, {"552 Storage exceeded"}},
         FailureKind::DiskFull},
        {"no room to start", true, {{"452 Insufficient storage"}}, FailureKind::DiskFull},
        {"name not allowed", true, {{"553 Could not create file"}}, FailureKind::AccessDenied},
        {"service closing", false, {{"421 Timeout"}, std::nullopt, false, {}, true}, FailureKind::ConnectionLost},
        {"transfer aborted",
         false,
         {{"150 Sending"}, QByteArray("x"), false, {"426 Aborted"}},
         FailureKind::ConnectionLost},
        {"session dropped mid-transfer",
         false,
         {{"150 Sending"}, QByteArray(100'000, 'x'), false, {}, true},
         FailureKind::ConnectionLost},
        {"other refusal", false, {{"550 Failed to open file"}}, FailureKind::HostError},
    };
    for (const Case& c : cases) {
        ScriptedFtpServer* self = nullptr;
        ScriptedFtpServer server({"220 Ready"}, LoginThen([&](const QByteArray& command) -> Answer {
                                     if (command == "PASV") {
                                         return {{self->PassiveReply()}};
                                     }
                                     if (command.startsWith("STOR") || command.startsWith("RETR")) {
                                         return c.answer;
                                     }
                                     if (command.startsWith("DELE")) {
                                         return {{"250 Gone"}};
                                     }
                                     return {{"550 No"}};
                                 }));
        self = &server;
        FtpClientService service;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const Result<> result =
            c.upload
                ? Async::WaitFor(service.UploadAsync(Host, server.Port(), FtpSecurityMode::Plain, std::nullopt,
                                                     QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("/f"),
                                                     QByteArray(1000, 'u'), {}, Async::CancellationToken::None()))
                      .Outcome
                : Async::WaitFor(service.DownloadToAsync(Host, server.Port(), FtpSecurityMode::Plain, std::nullopt,
                                                         QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("/f"),
                                                         sink, {}, Async::CancellationToken::None()));
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().Kind, c.kind) << c.name << ": " << WhyFailed(result);
        EXPECT_EQ(result.error().Stage, FailureStage::Command) << c.name;
    }
}

TEST(FtpProtocolTests, DownloadProgressFollowsTheAnnouncedSize)
{
    struct Case {
        const char* name;
        QByteArray sizeReply;
        bool expectProgress;
        double lastProgress;
    };
    const QByteArray content(100'000, 'z');
    const QList<Case> cases{
        {"no size", "550 No SIZE here", false, 0},
        {"size zero", "213 0", false, 0},
        {"size smaller than the data", "213 50000", true, 2.0},
        {"exact size", "213 100000", true, 1.0},
    };
    for (const Case& c : cases) {
        ScriptedFtpServer* self = nullptr;
        ScriptedFtpServer server({"220 Ready"}, LoginThen([&](const QByteArray& command) -> Answer {
                                     if (command.startsWith("SIZE")) {
                                         return {{c.sizeReply}};
                                     }
                                     if (command == "PASV") {
                                         return {{self->PassiveReply()}};
                                     }
                                     if (command.startsWith("RETR")) {
                                         return {{"150 Sending"}, content, false, {"226 Done"}};
                                     }
                                     return {{"500 ?"}};
                                 }));
        self = &server;
        FtpClientService service;
        QList<double> progress;
        const FtpDownloadResult result = Async::WaitFor(service.DownloadAsync(
            Host, server.Port(), FtpSecurityMode::Plain, std::nullopt, QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("/f"), [&](double f) { progress << f; }, Async::CancellationToken::None()));
        ASSERT_TRUE(result) << c.name << ": " << WhyFailed(result);
        EXPECT_TRUE(*result == content) << c.name;
        EXPECT_EQ(!progress.isEmpty(), c.expectProgress) << c.name;
        if (c.expectProgress && !progress.isEmpty()) {
            EXPECT_DOUBLE_EQ(progress.last(), c.lastProgress) << c.name;
        }
    }
}

TEST(FtpProtocolTests, ProbeOutcomes)
{
    FtpClientService service;
    // AUTH TLS refused: the fixed text and the reply line.
    ScriptedFtpServer refusing({"220 Ready"}, [](const QByteArray&) -> Answer { return {{"502 No TLS here"}}; });
    const FtpTlsProbeResult refused =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, refusing.Port(), Async::CancellationToken::None()));
    EXPECT_EQ(FailedMessage(refused), FtpClientService::TlsRefusedText() + QStringLiteral("502 No TLS here"));
    EXPECT_EQ(FailedKind(refused), FailureKind::HostError);
    EXPECT_EQ(FailedStage(refused), FailureStage::Connect);

    // The server closing before it replies: a connection lost, a result
    // like every other failure of the probe.
    ScriptedFtpServer closing({"220 Ready"}, [](const QByteArray&) -> Answer {
        return {{}, std::nullopt, false, {}, true};
    });
    const FtpTlsProbeResult cut =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, closing.Port(), Async::CancellationToken::None()));
    EXPECT_EQ(FailedKind(cut), FailureKind::ConnectionLost) << WhyFailed(cut);
    EXPECT_EQ(FailedStage(cut), FailureStage::Connect);
}

// A server that takes AUTH TLS and then answers the client's hello in plain
// text: the handshake's failure by kind and reason, as every TLS client
// here gives it, not OpenSSL's English.
TEST(FtpProtocolTests, AHandshakeWithAPeerThatDoesNotSpeakTlsSaysSo)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* client = server.nextPendingConnection();
        client->write("220 Ready\r\n");
        auto authorised = std::make_shared<bool>(false);
        QObject::connect(client, &QTcpSocket::readyRead, client, [client, authorised] {
            client->readAll();
            if (!*authorised) {
                *authorised = true;
                client->write("234 Go ahead\r\n");
            } else {
                client->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                client->disconnectFromHost();
            }
        });
    });
    FtpClientService service;
    const FtpTlsProbeResult probe =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, server.serverPort(), Async::CancellationToken::None()));
    EXPECT_EQ(FailedKind(probe), FailureKind::ProtocolError) << WhyFailed(probe);
    EXPECT_EQ(FailedStatement(probe), UserText::Reason("tls.notTls")) << WhyFailed(probe);
}

TEST(FtpProtocolTests, CancelingAStalledTransferGivesAFailedResult)
{
    ScriptedFtpServer* self = nullptr;
    // RETR is accepted, and then nothing more ever comes.
    ScriptedFtpServer server({"220 Ready"}, LoginThen([&self](const QByteArray& command) -> Answer {
                                 if (command == "PASV") {
                                     return {{self->PassiveReply()}};
                                 }
                                 return command.startsWith("RETR") ? Answer{{"150 Sending"}} : Answer{{"550 ?"}};
                             }));
    self = &server;
    FtpClientService service;
    Async::CancellationTokenSource cancel(std::chrono::milliseconds(300));
    const FtpDownloadResult result = Async::WaitFor(
        service.DownloadAsync(Host, server.Port(), FtpSecurityMode::Plain, std::nullopt, QStringLiteral("u"),
                              QStringLiteral("p"), QStringLiteral("/f"), {}, cancel.Token()));
    EXPECT_EQ(FailedMessage(result), Async::OperationCanceledError().Message());
    EXPECT_EQ(FailedKind(result), FailureKind::Cancelled);
}

} // namespace

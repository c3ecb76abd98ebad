// The bridge session against the in-process fake listener: the Hyper-V path
// (preconnection PDU, TLS, CredSSP, X.224 inside TLS) and the session's life
// cycle (relay order, close, dispose at any moment).

#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/rdp/Der.h"
#include "core/rdp/InteractiveRdpSession.h"
#include "core/rdp/RdpPreconnection.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/core/rdp/RdpTestMessages.h"
#include "tests/support/FakeRdpListener.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LogCapture.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;
using namespace std::chrono_literals;
using Tollgard::Tests::FakeRdpListener;
namespace Msg = Tollgard::Tests::Rdp;
namespace DerTag = Tollgard::Core::Rdp::DerTag;

namespace {

constexpr auto VmId = "3f2a9c1e-0b7d-4e5f-9a61-2c4d8e7f1a03";

struct Harness {
    std::unique_ptr<InteractiveRdpSession> Session =
        std::make_unique<InteractiveRdpSession>(std::make_shared<DefaultRdpConnectionFactory>());
    using State = Console::ConsoleSession::State;
    QByteArray Received;
    QList<State> States;
    int ClosedCount = 0;
    QStringList Log;

    Harness()
    {
        QObject::connect(Session.get(), &InteractiveRdpSession::dataReceived,
                         [this](const QByteArray& data) { Received += data; });
        QObject::connect(Session.get(), &InteractiveRdpSession::stateChanged, [this](State state) {
            States.append(state);
            ClosedCount += state == State::Closed ? 1 : 0;
        });
    }

    QCoro::Task<RdpHandshakeResult> Start(int port, std::optional<QString> pin, std::optional<QString> blob,
                                          std::optional<QString> user, std::optional<QString> password,
                                          Async::CancellationToken token = Async::CancellationToken::None())
    {
        const QByteArray request =
            Msg::CleanPathRequest(QStringLiteral("127.0.0.1:%1").arg(port), Msg::ClientX224Request(0x01));
        return Session->PerformCleanPathHandshakeAsync(
            request, pin, token, [this](const QString& line) { Log.append(line); }, blob, user, password);
    }

    RdpHandshakeResult StartHyperV(FakeRdpListener& fake, std::optional<QString> password)
    {
        return Async::WaitFor(Start(fake.Port(), Tls::CertificateFingerprint::Compute(fake.Identity().Certificate),
                                    QString::fromLatin1(VmId), QStringLiteral("hvuser"), password));
    }
};

std::string Why(const RdpHandshakeResult& result)
{
    return result ? std::string() : result.error().Message.toStdString();
}

} // namespace

TEST(RdpBridgeHyperV, RunsPreconnectionTlsCredSspAndRewritesTheConfirmAndOnlyTheFirstMessage)
{
    FakeRdpListener fake({});
    Harness harness;
    Tollgard::Tests::LogCapture everything; // every category at debug level
    const RdpHandshakeResult result = harness.StartHyperV(fake, QStringLiteral("Hv-Test-pw1"));
    ASSERT_TRUE(result) << Why(result) << "\n" << harness.Log.join('\n').toStdString() << fake.Failure.toStdString();

    // Preconnection PDU version 2, id 0, the id as a NUL-terminated UTF-16 blob.
    const QByteArray& pdu = fake.PreconnectionPdu;
    ASSERT_GE(pdu.size(), 18);
    EXPECT_EQ(qFromLittleEndian<quint32>(pdu.constData()), static_cast<quint32>(pdu.size()));
    EXPECT_EQ(qFromLittleEndian<quint32>(pdu.constData() + 8), 2u);
    EXPECT_EQ(qFromLittleEndian<quint32>(pdu.constData() + 12), 0u);
    EXPECT_EQ(qFromLittleEndian<quint16>(pdu.constData() + 16), qstrlen(VmId) + 1);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(pdu.constData() + 18), (pdu.size() - 20) / 2),
              QString::fromLatin1(VmId));

    // CredSSP as network-level authentication servers want it.
    EXPECT_TRUE(fake.ProofVerified);
    EXPECT_TRUE(fake.BlobCarriedServerTimestamp);
    EXPECT_TRUE(fake.KeyExchangeUsed);
    EXPECT_TRUE(fake.PublicKeyBindingVerified);
    EXPECT_EQ(fake.DelegatedDomain, QString());
    EXPECT_EQ(fake.DelegatedUser, QStringLiteral("hvuser"));
    EXPECT_EQ(fake.DelegatedPassword, QStringLiteral("Hv-Test-pw1"));
    EXPECT_EQ(fake.X224Request, Msg::ClientX224Request(0x01));
    // Neither the password nor the AUTHENTICATE message is logged, here or
    // in any log category.
    EXPECT_FALSE(harness.Log.join('\n').contains(QLatin1String("Hv-Test-pw1")));
    EXPECT_FALSE(everything.Text().contains(QLatin1String("Hv-Test-pw1")));
    EXPECT_FALSE(harness.Log.join('\n').contains(QLatin1String("4E544C4D53535000030000")));

    // The confirm says PROTOCOL_SSL now; every other byte as the server sent it.
    const auto response = Msg::ReadCleanPathResponse(*result);
    QByteArray expected = FakeRdpListener::DefaultConfirm();
    expected.replace(15, 4, QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(response.X224, expected);
    ASSERT_FALSE(response.Chain.isEmpty());
    EXPECT_EQ(response.Chain.first(), fake.Identity().Certificate.toDer());

    // The first client message is the MCS Connect Initial to patch; the
    // second, byte for byte the same, goes out unchanged.
    const QByteArray connectInitial = Msg::McsConnectInitial(0x0FFF);
    Async::WaitFor(harness.Session->SendAsync(connectInitial, Async::CancellationToken::None()));
    Async::WaitFor(harness.Session->SendAsync(connectInitial, Async::CancellationToken::None()));
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return fake.Received.size() == 2 * connectInitial.size(); }));
    const QByteArray patched = McsConnectInitialPatcher::StripClientNetworkChannels(connectInitial);
    EXPECT_NE(patched, connectInitial);
    EXPECT_EQ(fake.Received, patched + connectInitial);

    // And the server's bytes reach the client.
    fake.Send("server says hello");
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return harness.Received == "server says hello"; }));
}

TEST(RdpBridgeHyperV, WrongPasswordUnprovenServerOrMissingCredentialsFail)
{
    {
        FakeRdpListener fake({});
        Harness harness;
        const RdpHandshakeResult result = harness.StartHyperV(fake, QStringLiteral("wrong"));
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().Kind, FailureKind::IdentityChanged);
        // The server's errorCode is in the message.
        EXPECT_EQ(result.error().Message,
                  QStringLiteral("The server sent no public-key answer. The server reported error code 0xC000006D."));
        EXPECT_EQ(fake.DelegatedPassword, std::nullopt);
    }
    {
        // A server that cannot prove it holds the certificate's key gets no password.
        FakeRdpListener fake({.EchoClientHash = true});
        Harness harness;
        const RdpHandshakeResult result = harness.StartHyperV(fake, QStringLiteral("Hv-Test-pw1"));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().Message, QStringLiteral("The server's public-key check failed."));
        Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
        EXPECT_EQ(fake.DelegatedPassword, std::nullopt);
    }
    {
        // Blob without password: fails after TLS, before any CredSSP byte.
        FakeRdpListener fake({});
        Harness harness;
        const RdpHandshakeResult result = harness.StartHyperV(fake, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().Statement, UserText::Of("rdp.credentialsRequired"));
        EXPECT_FALSE(fake.PreconnectionPdu.isEmpty());
        Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
        EXPECT_EQ(fake.TsRequestsRead, 0);
    }
}

TEST(RdpBridgeHyperV, OnlyA19ByteNegotiationResponseIsRewritten)
{
    struct Case {
        const char* name;
        QByteArray confirm;
        bool rewritten;
    };
    QByteArray failure = FakeRdpListener::DefaultConfirm();
    failure[11] = 0x03; // RDP_NEG_FAILURE
    QByteArray longer = FakeRdpListener::DefaultConfirm() + QByteArray(1, '\0');
    longer[3] = 20;
    const Case cases[] = {
        {"negotiation response", FakeRdpListener::DefaultConfirm(), true},
        {"negotiation failure", failure, false},
        {"another length", longer, false},
        {"bare confirm", QByteArray("\x03\x00\x00\x0B\x06\xD0\x00\x00\x12\x34\x00", 11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRdpListener fake({.Confirm = c.confirm});
        Harness harness;
        const RdpHandshakeResult result = harness.StartHyperV(fake, QStringLiteral("Hv-Test-pw1"));
        ASSERT_TRUE(result) << Why(result);
        const auto response = Msg::ReadCleanPathResponse(*result);
        QByteArray expected = c.confirm;
        if (c.rewritten) {
            expected.replace(15, 4, QByteArray("\x01\x00\x00\x00", 4));
        }
        EXPECT_EQ(response.X224, expected);
    }
}

TEST(RdpBridgeSession, OrdinaryPathPassesTheConfirmUnchangedAndNeverPatches)
{
    FakeRdpListener fake({.HyperV = false});
    Harness harness;
    // An empty blob is no blob.
    const RdpHandshakeResult result =
        Async::WaitFor(harness.Start(fake.Port(), std::nullopt, QString(), std::nullopt, std::nullopt));
    ASSERT_TRUE(result) << Why(result);
    EXPECT_TRUE(fake.PreconnectionPdu.isEmpty());
    EXPECT_EQ(fake.TsRequestsRead, 0);
    EXPECT_EQ(Msg::ReadCleanPathResponse(*result).X224, FakeRdpListener::DefaultConfirm());

    const QByteArray connectInitial = Msg::McsConnectInitial(0x0FFF);
    Async::WaitFor(harness.Session->SendAsync(connectInitial, Async::CancellationToken::None()));
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return fake.Received.size() == connectInitial.size(); }));
    EXPECT_EQ(fake.Received, connectInitial);
}

TEST(RdpBridgeSession, OverlappingSendsArriveInOrder)
{
    FakeRdpListener fake({.HyperV = false});
    Harness harness;
    ASSERT_TRUE(
        Async::WaitFor(harness.Start(fake.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt)).has_value());
    // Sent the way a page sends them: without awaiting, one after another,
    // through the console's Write and SendAsync alike.
    std::vector<QCoro::Task<>> sends;
    QByteArray expected;
    for (int i = 0; i < 200; ++i) {
        const QByteArray message = QByteArray::number(i).rightJustified(5, '0') + QByteArray(i * 37 % 3000, 'x');
        expected += message;
        if (i % 2 == 0) {
            sends.push_back(harness.Session->SendAsync(message, Async::CancellationToken::None()));
        } else {
            harness.Session->Write(message);
        }
    }
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return fake.Received.size() >= expected.size(); }));
    EXPECT_EQ(fake.Received, expected);
}

TEST(RdpBridgeSession, MegabytesBothWaysAtOnceArriveWholeInOrderAndTheEndComesAfterTheLastByte)
{
    FakeRdpListener fake({.HyperV = false});
    Harness harness;
    ASSERT_TRUE(
        Async::WaitFor(harness.Start(fake.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt)).has_value());
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return fake.StartUpDone(); }));
    // Counted blocks of odd sizes, so that a byte lost, doubled or moved
    // between reads, records or partial writes shows; both directions at once
    // and faster than either side takes them in one go.
    auto pattern = [](int blocks, char tag) {
        QByteArray bytes;
        for (int i = 0; i < blocks; ++i) {
            bytes +=
                tag + QByteArray::number(i).rightJustified(6, '0') + QByteArray(i * 7919 % 40000, char('a' + i % 26));
        }
        return bytes;
    };
    const QByteArray down = pattern(400, 'D');
    const QByteArray up = pattern(300, 'U');
    std::vector<QCoro::Task<>> sends;
    for (qsizetype at = 0; at < up.size(); at += 100'000) {
        sends.push_back(harness.Session->SendAsync(up.mid(at, 100'000), Async::CancellationToken::None()));
    }
    fake.Send(down);
    ASSERT_TRUE(Tollgard::Tests::SpinUntil(
        [&] { return fake.Received.size() >= up.size() && harness.Received.size() >= down.size(); }, 30000))
        << fake.Received.size() << " " << harness.Received.size();
    EXPECT_TRUE(fake.Received == up);
    EXPECT_TRUE(harness.Received == down);
    for (auto& send : sends) {
        EXPECT_NO_THROW(Async::WaitFor(std::move(send)));
    }
    // The end, after a last block: the block first, then Closed, once.
    fake.Send("last");
    fake.CloseClient();
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return harness.ClosedCount > 0; }));
    EXPECT_TRUE(harness.Received.endsWith("last"));
    EXPECT_EQ(harness.Received.size(), down.size() + 4);
    EXPECT_EQ(harness.ClosedCount, 1);
}

TEST(RdpBridgeSession, ServerCloseRaisesClosedOnceAndDisposeAfterwardsNothing)
{
    FakeRdpListener fake({.HyperV = false});
    Harness harness;
    ASSERT_TRUE(
        Async::WaitFor(harness.Start(fake.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt)).has_value());
    fake.CloseClient();
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return harness.ClosedCount > 0; }));
    harness.Session->Dispose();
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    using State = Harness::State;
    EXPECT_EQ(harness.States, (QList<State>{State::Connecting, State::Open, State::Closed}));
    EXPECT_EQ(harness.Session->CurrentState(), State::Closed);
}

TEST(RdpBridgeSession, DisposeEndsTheRelayQuietlyAndLaterSendsWriteNothing)
{
    FakeRdpListener fake({.HyperV = false});
    Harness harness;
    ASSERT_TRUE(
        Async::WaitFor(harness.Start(fake.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt)).has_value());
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return fake.StartUpDone(); }));
    harness.Session->Dispose();
    EXPECT_EQ(harness.Session->CurrentState(), Harness::State::Closed);
    EXPECT_NO_THROW(Async::WaitFor(harness.Session->SendAsync("late", Async::CancellationToken::None())));
    harness.Session->Write("later");
    fake.Send("too late");
    Async::WaitFor(Async::Delay(200ms, Async::CancellationToken::None()));
    EXPECT_EQ(harness.ClosedCount, 0);
    EXPECT_TRUE(harness.Received.isEmpty());
    EXPECT_TRUE(fake.Received.isEmpty());
}

TEST(RdpBridgeSession, ASessionDestroyedByItsOwnReceiverOrMidSendLeavesNothingBehind)
{
    FakeRdpListener fake({.HyperV = false});
    auto session = std::make_unique<InteractiveRdpSession>(std::make_shared<DefaultRdpConnectionFactory>());
    const QByteArray request =
        Msg::CleanPathRequest(QStringLiteral("127.0.0.1:%1").arg(fake.Port()), Msg::ClientX224Request());
    ASSERT_TRUE(
        Async::WaitFor(session->PerformCleanPathHandshakeAsync(request, std::nullopt, Async::CancellationToken::None()))
            .has_value());
    // A write still in flight when the session goes, then the page's handler
    // destroying the session from inside DataReceived.
    auto pending = session->SendAsync(QByteArray(1 << 20, 'p'), Async::CancellationToken::None());
    bool destroyed = false;
    QObject::connect(session.get(), &InteractiveRdpSession::dataReceived, [&] {
        session.reset();
        destroyed = true;
    });
    fake.Send("bye");
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return destroyed; }));
    fake.Send("more");
    EXPECT_NO_THROW(Async::WaitFor(std::move(pending)));
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
}

TEST(RdpBridgeSession, DisposeDuringTheStartUpEndsItAtOnceAndASecondRequestStartsNothing)
{
    Tollgard::Tests::SilentListener silent;
    Harness harness;
    auto running = harness.Start(silent.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // The web client's second message while the first is being answered:
    // answered at once, without a connection of its own.
    const RdpHandshakeResult second =
        Async::WaitFor(harness.Start(silent.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(second);
    Async::WaitFor(Async::Delay(200ms, Async::CancellationToken::None()));
    QElapsedTimer timer;
    timer.start();
    harness.Session->Dispose();
    const RdpHandshakeResult first = Async::WaitFor(std::move(running));
    // Well inside the start-up's own time-out, which is what a dispose that
    // did not end it would wait for.
    EXPECT_LT(std::chrono::milliseconds(timer.elapsed()), InteractiveRdpSession::HandshakeTimeout / 2)
        << "the disposed start-up took that long to end";
    EXPECT_FALSE(first);
    EXPECT_LE(silent.Connections(), 1) << "the second request made a connection of its own";
    Async::WaitFor(harness.Session->SendAsync("nothing", Async::CancellationToken::None()));
    EXPECT_EQ(harness.ClosedCount, 0);
}

TEST(RdpBridgeSession, DestroyingTheSessionDuringTheStartUpIsSafe)
{
    Tollgard::Tests::SilentListener silent;
    auto harness = std::make_unique<Harness>();
    auto running = harness->Start(silent.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    harness.reset();
    const RdpHandshakeResult result = Async::WaitFor(std::move(running));
    EXPECT_FALSE(result);
}

TEST(RdpBridgeSession, StartUpFailuresAreResults)
{
    {
        const Tollgard::Tests::RefusingPort refusing;
        Harness harness;
        const RdpHandshakeResult result =
            Async::WaitFor(harness.Start(refusing.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().Kind, FailureKind::Refused) << Why(result);
    }
    {
        Harness harness;
        const RdpHandshakeResult result = Async::WaitFor(harness.Session->PerformCleanPathHandshakeAsync(
            QByteArray("\x30\x03\x02\x01\x01", 5), std::nullopt, Async::CancellationToken::None()));
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().Message.contains(QLatin1String("destination")));
    }
    for (const char* destination : {"localhost", "localhost:rdp"}) {
        Harness harness;
        const QByteArray request = Msg::CleanPathRequest(QString::fromLatin1(destination), Msg::ClientX224Request());
        EXPECT_THROW(Async::WaitFor(harness.Session->PerformCleanPathHandshakeAsync(request, std::nullopt,
                                                                                    Async::CancellationToken::None())),
                     FormatError)
            << destination;
    }
}

TEST(RdpBridgeSession, ASilentServerFailsAtTheDeadlineWithTheTimeOutText)
{
    Tollgard::Tests::SilentListener silent;
    Harness harness;
    QElapsedTimer timer;
    timer.start();
    const RdpHandshakeResult result =
        Async::WaitFor(harness.Start(silent.Port(), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_GE(timer.elapsed(), 11500);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().Message.startsWith(
        QLatin1String("The RDP connection start-up did not finish within 12 seconds. OperationCanceledError: ")))
        << result.error().Message.toStdString();
    EXPECT_EQ(result.error().Kind, FailureKind::TimedOut);
}

TEST(RdpBridgeSession, ParseDestinationSplitsAtTheLastColon)
{
    EXPECT_EQ(InteractiveRdpSession::ParseDestination(QStringLiteral("[::1]:3389")),
              std::make_pair(QStringLiteral("[::1]"), 3389));
    EXPECT_EQ(InteractiveRdpSession::ParseDestination(QStringLiteral("host.lab:2179")),
              std::make_pair(QStringLiteral("host.lab"), 2179));
    EXPECT_THROW(InteractiveRdpSession::ParseDestination(QStringLiteral("host.lab:")), FormatError);
}

// Neither the session's log nor the log category shows the client's proxy
// token or the user name in its routing cookie, in text or in hex.
TEST(RdpBridgeSession, TheLogNeverShowsTheClientsProxyAuthTokenOrUserName)
{
    FakeRdpListener fake({.HyperV = false});
    DerWriter writer;
    writer.PushSequence();
    writer.PushSequence(DerTag::Context(2));
    writer.WriteUtf8String(QStringLiteral("127.0.0.1:%1").arg(fake.Port()));
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(3));
    writer.WriteUtf8String(QStringLiteral("gateway-secret-token"));
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(6));
    writer.WriteOctetString(Msg::ClientX224RequestWithCookie("cookie-user"));
    writer.PopSequence();
    writer.PopSequence();
    Harness harness;
    Tollgard::Tests::LogCapture category;
    const RdpHandshakeResult result = Async::WaitFor(
        harness.Session->PerformCleanPathHandshakeAsync(writer.Encode(), std::nullopt, Async::CancellationToken::None(),
                                                        [&harness](const QString& line) { harness.Log.append(line); }));
    ASSERT_TRUE(result);
    EXPECT_FALSE(harness.Log.isEmpty());
    for (const QString& log : {harness.Log.join('\n'), category.Text()}) {
        for (const QByteArray& secret : {QByteArray("gateway-secret-token"), QByteArray("cookie-user")}) {
            EXPECT_FALSE(log.contains(QLatin1String(secret))) << log.toStdString();
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret.toHex(' ')), Qt::CaseInsensitive));
            EXPECT_FALSE(log.contains(QString::fromLatin1(secret.toHex()), Qt::CaseInsensitive));
        }
    }
}

TEST(RdpBridgeSession, AnIpv6DestinationKeepsItsBracketsInTheAnswerAndConnects)
{
    FakeRdpListener fake({.HyperV = false, .Ipv6 = true});
    Harness harness;
    const QByteArray request =
        Msg::CleanPathRequest(QStringLiteral("[::1]:%1").arg(fake.Port()), Msg::ClientX224Request());
    const RdpHandshakeResult result = Async::WaitFor(
        harness.Session->PerformCleanPathHandshakeAsync(request, std::nullopt, Async::CancellationToken::None()));
    ASSERT_TRUE(result) << Why(result);
    EXPECT_EQ(Msg::ReadCleanPathResponse(*result).ServerAddress, QStringLiteral("[::1]"));
}

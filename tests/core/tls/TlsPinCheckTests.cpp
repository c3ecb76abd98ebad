#include "core/async/Delay.h"
#include "core/async/EventLatch.h"
#include "core/async/WaitFor.h"
#include "core/common/PinMismatchMessage.h"
#include "core/http/ReplyAwait.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/TlsPinCheck.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/TestPki.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Tls;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

// One authority the tests can make the process trust, a certificate it
// issued for 127.0.0.1, one it issued for another name, and a self-signed one.
struct Pki {
    TestPki pki;
    TestIdentity authority = SharedLocalAuthority().Authority;
    TestIdentity trusted = SharedLocalAuthority().Server;
    TestIdentity otherName =
        pki.Leaf(authority, {QStringLiteral("other.example"), {QStringLiteral("DNS:other.example")}});
    TestIdentity selfSigned = pki.SelfSigned({QStringLiteral("127.0.0.1")});
};

Pki& Certificates()
{
    static Pki* pki = new Pki();
    return *pki;
}

QString FingerprintOf(const TestIdentity& identity) { return CertificateFingerprint::Compute(identity.Certificate); }

enum class Client { NetworkAccess, NetworkAccessIgnoringErrors, RawSocket, RawSocketIgnoringErrors, WebSocket };

struct Attempt {
    bool connected = false;
    std::optional<QString> observed;
};

// Connects through the chosen kind of client and sends one request as soon as
// the client allows it.
QCoro::Task<Attempt> Connect(Client client, LocalHttpServer& server, std::optional<QString> pin)
{
    TlsPinCheck check(std::move(pin));
    Async::EventLatch done;
    Attempt attempt;
    switch (client) {
    case Client::NetworkAccess:
    case Client::NetworkAccessIgnoringErrors: {
        QNetworkAccessManager manager;
        QNetworkRequest request(server.Url(QStringLiteral("/x")));
        check.Apply(request);
        QNetworkReply* reply = manager.get(request);
        if (client == Client::NetworkAccessIgnoringErrors) {
            QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
        }
        check.Watch(reply);
        QObject::connect(reply, &QNetworkReply::finished, done.Context(), [&] { done.Fire(0); });
        co_await done.WaitAsync(Async::CancellationToken::None());
        attempt.connected = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        break;
    }
    case Client::RawSocket:
    case Client::RawSocketIgnoringErrors: {
        QSslSocket socket;
        if (client == Client::RawSocketIgnoringErrors) {
            // A careless caller whose handler runs first and waves every
            // error through: the pin must still hold at `encrypted`.
            QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&] { socket.ignoreSslErrors(); });
        }
        check.Attach(&socket);
        QObject::connect(&socket, &QSslSocket::encrypted, done.Context(), [&] { done.Fire(1); });
        QObject::connect(&socket, &QSslSocket::disconnected, done.Context(), [&] { done.Fire(0); });
        QObject::connect(&socket, &QSslSocket::errorOccurred, done.Context(), [&] { done.Fire(0); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
        // Written before the handshake: Qt holds it until the socket is encrypted.
        socket.write("GET /early HTTP/1.1\r\nHost: x\r\n\r\n");
        attempt.connected = co_await done.WaitAsync(Async::CancellationToken::None()) == 1 && socket.isEncrypted();
        if (attempt.connected) {
            // The server answers the early request and closes.
            Async::EventLatch closed;
            QObject::connect(&socket, &QSslSocket::disconnected, closed.Context(), [&] { closed.Fire(0); });
            Async::CancellationTokenSource deadline(5s);
            co_await closed.WaitAsync(deadline.Token());
        }
        socket.abort();
        break;
    }
    case Client::WebSocket: {
        QWebSocket socket;
        check.Attach(&socket);
        // The server is no WebSocket server: getting the upgrade request
        // there is what counts as connected.
        QObject::connect(&socket, &QWebSocket::disconnected, done.Context(), [&] { done.Fire(0); });
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), done.Context(),
                         [&] { done.Fire(0); });
        QUrl url = server.Url(QStringLiteral("/ws"));
        url.setScheme(QStringLiteral("wss"));
        socket.open(url);
        co_await done.WaitAsync(Async::CancellationToken::None());
        attempt.connected = !server.Requests().isEmpty();
        socket.abort();
        break;
    }
    }
    attempt.observed = check.ObservedMismatch();
    co_return attempt;
}

struct PinCase {
    const char* name;
    Client client;
    enum class Certificate { Trusted, OtherName, SelfSigned } certificate;
    enum class Pin { None, Matching, Other, Empty } pin;
    bool expectConnected;
};

class TlsPinCheckTest : public ::testing::TestWithParam<PinCase> {};

TEST_P(TlsPinCheckTest, PinDecidesBeforeAnyRequestByte)
{
    const PinCase& c = GetParam();
    auto& certs = Certificates();
    // The authority is trusted the ordinary way for every case: a pinned
    // connection must not let that trust stand in for the pin.
    ScopedTrustedAuthority trust(certs.authority.Certificate);
    const TestIdentity& identity = c.certificate == PinCase::Certificate::Trusted     ? certs.trusted
                                   : c.certificate == PinCase::Certificate::OtherName ? certs.otherName
                                                                                      : certs.selfSigned;
    LocalHttpServer server({identity, {}});

    std::optional<QString> pin;
    switch (c.pin) {
    case PinCase::Pin::None:
        break;
    case PinCase::Pin::Matching:
        pin = FingerprintOf(identity);
        break;
    case PinCase::Pin::Other:
        pin = FingerprintOf(&identity == &certs.selfSigned ? certs.trusted : certs.selfSigned);
        break;
    case PinCase::Pin::Empty:
        pin = QString();
        break;
    }

    const Attempt attempt = Async::WaitFor(Connect(c.client, server, pin));

    EXPECT_EQ(attempt.connected, c.expectConnected);
    if (!c.expectConnected) {
        EXPECT_EQ(server.BytesReceived(), 0);
        EXPECT_TRUE(server.Requests().isEmpty());
    } else {
        EXPECT_GT(server.BytesReceived(), 0);
    }
    const bool pinRefused = pin && !c.expectConnected;
    if (pinRefused) {
        EXPECT_EQ(attempt.observed, FingerprintOf(identity));
    } else {
        EXPECT_EQ(attempt.observed, std::nullopt);
    }
}

using C = PinCase::Certificate;
using P = PinCase::Pin;

const PinCase kCases[] = {
    // A pin that the trusted certificate does not match: refused although
    // ordinary validation would pass it.
    {"TrustedButOtherPin_Http", Client::NetworkAccess, C::Trusted, P::Other, false},
    {"TrustedButOtherPin_HttpIgnoringErrors", Client::NetworkAccessIgnoringErrors, C::Trusted, P::Other, false},
    {"TrustedButOtherPin_Socket", Client::RawSocket, C::Trusted, P::Other, false},
    {"TrustedButOtherPin_SocketIgnoringErrors", Client::RawSocketIgnoringErrors, C::Trusted, P::Other, false},
    {"TrustedButOtherPin_WebSocket", Client::WebSocket, C::Trusted, P::Other, false},
    {"EmptyPinMatchesNothing_Http", Client::NetworkAccess, C::Trusted, P::Empty, false},
    // A matching pin carries a certificate that ordinary validation refuses.
    {"SelfSignedMatchingPin_Http", Client::NetworkAccess, C::SelfSigned, P::Matching, true},
    {"SelfSignedMatchingPin_Socket", Client::RawSocket, C::SelfSigned, P::Matching, true},
    {"SelfSignedMatchingPin_WebSocket", Client::WebSocket, C::SelfSigned, P::Matching, true},
    {"OtherNameMatchingPin_Http", Client::NetworkAccess, C::OtherName, P::Matching, true},
    {"TrustedMatchingPin_Http", Client::NetworkAccess, C::Trusted, P::Matching, true},
    // No pin: ordinary chain and host-name validation.
    {"NoPinTrusted_Http", Client::NetworkAccess, C::Trusted, P::None, true},
    {"NoPinTrusted_Socket", Client::RawSocket, C::Trusted, P::None, true},
    {"NoPinSelfSigned_Http", Client::NetworkAccess, C::SelfSigned, P::None, false},
    {"NoPinSelfSigned_WebSocket", Client::WebSocket, C::SelfSigned, P::None, false},
    {"NoPinOtherName_Http", Client::NetworkAccess, C::OtherName, P::None, false},
    {"NoPinOtherName_Socket", Client::RawSocket, C::OtherName, P::None, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TlsPinCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct RawAttempt {
    bool encrypted = false;
    bool errorsReported = false;
    QByteArray ticket; // the session ticket the server issued, when asked for
};

// One raw TLS socket that writes a request before the handshake (Qt holds it
// until the socket is encrypted). A ticket, when given, is offered for
// resumption: set after the check is attached, as a caller might.
QCoro::Task<RawAttempt> ConnectRaw(quint16 port, const TlsPinCheck& check, QByteArray ticket, bool keepTicket)
{
    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    socket.setSslConfiguration(configuration);
    check.Attach(&socket);
    if (!ticket.isEmpty()) {
        configuration = socket.sslConfiguration();
        configuration.setSessionTicket(ticket);
        socket.setSslConfiguration(configuration);
    }
    RawAttempt attempt;
    Async::EventLatch done;
    QObject::connect(&socket, &QSslSocket::sslErrors, done.Context(), [&] { attempt.errorsReported = true; });
    QObject::connect(&socket, &QSslSocket::encrypted, done.Context(), [&] { done.Fire(1); });
    QObject::connect(&socket, &QSslSocket::disconnected, done.Context(), [&] { done.Fire(0); });
    QObject::connect(&socket, &QSslSocket::errorOccurred, done.Context(), [&] { done.Fire(0); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    socket.write("GET /early HTTP/1.1\r\n\r\n");
    attempt.encrypted = co_await done.WaitAsync(Async::CancellationToken::None()) == 1 && socket.isEncrypted();
    if (attempt.encrypted && keepTicket) {
        // TLS 1.3 servers send their tickets after the handshake.
        Async::EventLatch arrived;
        QObject::connect(&socket, &QSslSocket::newSessionTicketReceived, arrived.Context(), [&] { arrived.Fire(0); });
        Async::CancellationTokenSource deadline(5s);
        co_await arrived.WaitAsync(deadline.Token());
        attempt.ticket = socket.sslConfiguration().sessionTicket();
    }
    socket.abort();
    co_return attempt;
}

// One GET under the check that carries a session cookie; true when a reply
// came back without error.
bool PinnedGet(QNetworkAccessManager& manager, const QUrl& url, const TlsPinCheck& check)
{
    QNetworkRequest request(url);
    request.setRawHeader("Cookie", "PVEAuthCookie=secret");
    check.Apply(request);
    QNetworkReply* reply = manager.get(request);
    check.Watch(reply);
    Async::WaitFor(Http::AwaitReply(reply, Async::CancellationToken::None()));
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

// Qt keeps a reply's "ignore all errors" on its connection for the
// connections it opens later: a second request through the same manager
// whose server now presents another certificate meets the pin all the same.
TEST(TlsPinCheckReuseTest, LaterConnectionOfTheSameManagerMeetsThePin)
{
    auto& certs = Certificates();
    LocalHttpServer server({certs.selfSigned, {}});
    TlsPinCheck check(FingerprintOf(certs.selfSigned));
    QNetworkAccessManager manager;

    ASSERT_TRUE(PinnedGet(manager, server.Url(), check));
    const qint64 bytesAfterFirst = server.BytesReceived();
    ASSERT_GT(bytesAfterFirst, 0);

    server.ReplaceIdentity(certs.trusted);
    EXPECT_FALSE(PinnedGet(manager, server.Url(), check));
    EXPECT_EQ(server.BytesReceived(), bytesAfterFirst);
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(check.ObservedMismatch(), FingerprintOf(certs.trusted));
}

// A pin stands for a certificate the user confirmed: a request under a pin
// whose address has no TLS at all presented none, and gets nothing.
TEST(TlsPinCheckPlainTest, PinnedRequestWithoutTlsSendsNothing)
{
    LocalHttpServer plain({std::nullopt, {}});
    TlsPinCheck check(FingerprintOf(Certificates().selfSigned));
    QNetworkAccessManager manager;

    EXPECT_FALSE(PinnedGet(manager, plain.Url(), check));
    Async::WaitFor(Async::Delay(200ms, Async::CancellationToken::None()));
    EXPECT_EQ(plain.BytesReceived(), 0);
    EXPECT_EQ(plain.ConnectionsAccepted(), 0);
    // No certificate: an empty fingerprint, never a placeholder word, and
    // sentences that say so rather than quote a fingerprint.
    EXPECT_EQ(check.ObservedMismatch(), QString());
    const QString pin = FingerprintOf(Certificates().selfSigned);
    EXPECT_EQ(PinMismatchStatement(pin, QString()), UserText::Reason("trust.pinChanged.noCertificate", {pin}));
    EXPECT_EQ(PinMismatchStatement(QString(), QString()), UserText::Of("trust.notConfirmed.noCertificate"));
    EXPECT_TRUE(PinMismatchMessage(pin, QString()).contains(QStringLiteral("presented no certificate")));
}

// QWebSocket remembers an "ignore all errors" for every later open.
TEST(TlsPinCheckReuseTest, WebSocketOpenedAgainMeetsThePin)
{
    auto& certs = Certificates();
    LocalHttpServer server({certs.selfSigned, {}});
    TlsPinCheck check(FingerprintOf(certs.selfSigned));
    QWebSocket socket;
    check.Attach(&socket);
    QUrl url = server.Url(QStringLiteral("/ws"));
    url.setScheme(QStringLiteral("wss"));
    const auto open = [&] {
        const qsizetype before = server.Requests().size();
        Async::EventLatch done;
        QObject::connect(&socket, &QWebSocket::disconnected, done.Context(), [&] { done.Fire(0); });
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), done.Context(),
                         [&] { done.Fire(0); });
        socket.open(url);
        Async::WaitFor(done.WaitAsync(Async::CancellationToken::None()));
        socket.abort();
        return server.Requests().size() > before;
    };

    ASSERT_TRUE(open());
    const qint64 bytesAfterFirst = server.BytesReceived();

    server.ReplaceIdentity(certs.trusted);
    EXPECT_FALSE(open());
    Async::WaitFor(Async::Delay(200ms, Async::CancellationToken::None()));
    EXPECT_EQ(server.BytesReceived(), bytesAfterFirst);
    EXPECT_EQ(check.ObservedMismatch(), FingerprintOf(certs.trusted));
}

// A resumed session skips certificate validation, so no error reaches the
// first gate: the pin must still hold when the handshake completes.
TEST(TlsPinCheckResumptionTest, ResumedSessionMeetsThePinBeforeAnyByte)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("127.0.0.1")});
    OpenSslServer server({identity, {}, false}); // one TLS context: it resumes sessions

    const RawAttempt first = Async::WaitFor(ConnectRaw(server.Port(), TlsPinCheck(FingerprintOf(identity)), {}, true));
    ASSERT_TRUE(first.encrypted);
    ASSERT_FALSE(first.ticket.isEmpty());

    TlsPinCheck otherPin(FingerprintOf(Certificates().selfSigned));
    const RawAttempt resumed = Async::WaitFor(ConnectRaw(server.Port(), otherPin, first.ticket, false));

    EXPECT_FALSE(resumed.errorsReported) << "the session was not resumed: the test proves nothing";
    EXPECT_FALSE(resumed.encrypted);
    EXPECT_EQ(otherPin.ObservedMismatch(), FingerprintOf(identity));
    Async::WaitFor(Async::Delay(300ms, Async::CancellationToken::None())); // s_server prints what it got
    EXPECT_EQ(server.Output().count("GET /early"), 1) << "only the first connection's request arrives";
}

} // namespace

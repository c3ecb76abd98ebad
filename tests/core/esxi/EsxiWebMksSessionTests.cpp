// The WebMKS console against a fake console endpoint over TLS on loopback.
#include "core/async/WaitFor.h"
#include "core/common/PinMismatchMessage.h"
#include "core/esxi/EsxiWebMksSession.h"
#include "core/tls/CertificateFingerprint.h"

#include "tests/support/FakeWebMksServer.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestPki.h"

#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Tollgard;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using Tests::FakeWebMksServer;
using Tests::SpinUntil;

namespace {

const QString Ticket = QStringLiteral("a+b/c=");
const QByteArray TicketPath = "/ticket/a%2Bb%2Fc%3D";

struct Observer {
    explicit Observer(EsxiWebMksSession& session)
    {
        QObject::connect(&session, &EsxiWebMksSession::dataReceived, &context,
                         [this](const QByteArray& message) { Messages.append(message); });
        QObject::connect(&session, &EsxiWebMksSession::stateChanged, &context,
                         [this](Tollgard::Core::Console::ConsoleSession::State state) {
                             if (state == Tollgard::Core::Console::ConsoleSession::State::Closed) {
                                 ++Closes;
                             }
                         });
    }
    QObject context;
    QList<QByteArray> Messages;
    int Closes = 0;
};

class EsxiWebMksTest : public ::testing::Test {
protected:
    const Tests::TestIdentity& Identity() { return Tests::SharedLocalAuthority().Server; }
    QString Pin() { return Tls::CertificateFingerprint::Compute(Identity().Certificate); }
    EsxiWebMksTicket TicketFor(quint16 port) { return {QStringLiteral("127.0.0.1"), port, Ticket}; }

    FakeWebMksServer server{Identity(), TicketPath};
    EsxiWebMksSession session;
    Observer observer{session};
};

} // namespace

TEST_F(EsxiWebMksTest, AddressEscapesTheTicket)
{
    EXPECT_EQ(EsxiWebMksSession::ConsoleAddress({QStringLiteral("esx.lan"), 902, Ticket}).toString(QUrl::FullyEncoded),
              QStringLiteral("wss://esx.lan:902/ticket/a%2Bb%2Fc%3D"));
    EXPECT_EQ(EsxiWebMksSession::ConsoleAddress({QStringLiteral("::1"), 443, QStringLiteral("x y~z")})
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("wss://[::1]:443/ticket/x%20y~z"));
    EXPECT_THROW(EsxiWebMksSession::ConsoleAddress({QString(), 443, Ticket}), ArgumentError);
    EXPECT_THROW(EsxiWebMksSession::ConsoleAddress({QStringLiteral("esx"), 443, QString()}), ArgumentError);
}

TEST_F(EsxiWebMksTest, TenThousandMessagesEachWayArriveInOrder)
{
    constexpr int Count = 10000;
    server.SetScript([](QWebSocket& console) {
        for (int i = 0; i < Count; ++i) {
            console.sendBinaryMessage(QByteArray::number(i));
        }
    });
    ASSERT_EQ(Async::WaitFor(session.ConnectAsync(TicketFor(server.Port()), Pin(), Async::CancellationToken::None())),
              EsxiWebMksConnectResult{});
    for (int i = 0; i < Count; ++i) {
        // Started without waiting for the one before, as the console page does.
        auto send = session.SendAsync(QByteArray::number(i), Async::CancellationToken::None());
        Q_UNUSED(send);
    }
    ASSERT_TRUE(SpinUntil([&] { return observer.Messages.size() == Count && server.Received.size() == Count; }, 60000))
        << observer.Messages.size() << " / " << server.Received.size();
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(observer.Messages[i], QByteArray::number(i)) << i;
        ASSERT_EQ(server.Received[i], QByteArray::number(i)) << i;
    }
    EXPECT_TRUE(server.Problems.isEmpty()) << server.Problems.join(u'\n').toStdString();
    EXPECT_EQ(observer.Closes, 0);
}

TEST_F(EsxiWebMksTest, MessagesArriveWholeWhateverTheirFraming)
{
    const QByteArray big(40000, 'x');
    server.SetScript([&big](QWebSocket& console) {
        console.sendBinaryMessage(big);
        console.setOutgoingFrameSize(1000); // the same again in 40 frames
        console.sendBinaryMessage(big);
        console.sendBinaryMessage(QByteArray());
        console.sendTextMessage(QStringLiteral("é"));
        QTimer::singleShot(100, &console, [&console] { console.close(); });
    });
    ASSERT_TRUE(Async::WaitFor(session.ConnectAsync(TicketFor(server.Port()), Pin(), Async::CancellationToken::None()))
                    .has_value());
    ASSERT_TRUE(SpinUntil([&] { return observer.Closes > 0; }));
    EXPECT_EQ(observer.Messages, (QList<QByteArray>{big, big, QByteArray(), QByteArray("é")}));
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(observer.Closes, 1);
    // Nothing goes to a console that the host closed, and nothing fails.
    Async::WaitFor(session.SendAsync("late", Async::CancellationToken::None()));
    SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(server.Received.isEmpty());
}

TEST_F(EsxiWebMksTest, DisposeIsQuiet)
{
    ASSERT_TRUE(Async::WaitFor(session.ConnectAsync(TicketFor(server.Port()), Pin(), Async::CancellationToken::None()))
                    .has_value());
    ASSERT_TRUE(SpinUntil([&] { return server.Console != nullptr; }));
    session.Dispose();
    server.Console->sendBinaryMessage("after");
    ASSERT_TRUE(SpinUntil(
        [&] { return server.Console == nullptr || server.Console->state() != QAbstractSocket::ConnectedState; }));
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(observer.Closes, 0);
    EXPECT_TRUE(observer.Messages.isEmpty());
    Async::WaitFor(session.SendAsync("nothing", Async::CancellationToken::None()));
}

TEST_F(EsxiWebMksTest, APinMismatchIsRefusedBeforeTheUpgradeRequest)
{
    // A server that counts every byte after its TLS handshake.
    Tests::LocalHttpServer tls({Identity()});
    const QString otherPin = Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Authority.Certificate);
    Tests::ScopedTrustedAuthority trusted(Tests::SharedLocalAuthority().Authority.Certificate);

    const auto result =
        Async::WaitFor(session.ConnectAsync(TicketFor(tls.Port()), otherPin, Async::CancellationToken::None()));
    EXPECT_EQ(result,
              EsxiWebMksConnectResult(Fail(Failure(FailureKind::IdentityChanged, PinMismatchMessage(otherPin, Pin()),
                                                   PinMismatchStatement(otherPin, Pin()), FailureStage::Identity))));
    EXPECT_EQ(tls.BytesReceived(), 0);
    EXPECT_TRUE(tls.Requests().isEmpty());
    Async::WaitFor(session.SendAsync("nothing", Async::CancellationToken::None()));
    session.Dispose();
}

TEST_F(EsxiWebMksTest, WithoutAPinOrdinaryValidationDecides)
{
    {
        Tests::ScopedTrustedAuthority trusted(Tests::SharedLocalAuthority().Authority.Certificate);
        EXPECT_TRUE(Async::WaitFor(
                        session.ConnectAsync(TicketFor(server.Port()), std::nullopt, Async::CancellationToken::None()))
                        .has_value());
    }
    EsxiWebMksSession unconfirmed;
    const auto refused = Async::WaitFor(
        unconfirmed.ConnectAsync(TicketFor(server.Port()), std::nullopt, Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().Kind, FailureKind::IdentityChanged);
}

TEST_F(EsxiWebMksTest, ConnectFailuresNameTheAddressButNeverTheTicket)
{
    const Tests::RefusingPort refusing;
    const auto closed = static_cast<quint16>(refusing.Port());
    const auto refused =
        Async::WaitFor(session.ConnectAsync(TicketFor(closed), Pin(), Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    const QString message = refused.error().Message;
    EXPECT_TRUE(message.endsWith(QStringLiteral(" (console at wss://127.0.0.1:%1)").arg(closed)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("ticket")));

    // The caller's cancel is a failed result, not an error.
    EsxiWebMksSession canceledSession;
    Async::CancellationTokenSource source;
    source.Cancel();
    const auto canceled = Async::WaitFor(canceledSession.ConnectAsync(TicketFor(server.Port()), Pin(), source.Token()));
    EXPECT_EQ(canceled.error().Message.left(Async::OperationCanceledError().Message().size()),
              Async::OperationCanceledError().Message());
}

#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/network/WakeOnLanService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProcess.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Network;
using namespace Tollgard::Tests;

namespace {

TEST(WakeOnLanMac, AcceptsSeparatorsAnywhereAndRefusesEverythingElse)
{
    const QByteArray bytes = QByteArray::fromHex("0123456789ab");
    struct Case {
        const char* Text;
        bool Valid;
    };
    const Case cases[] = {
        {"01:23:45:67:89:ab", true},    {"01-23-45-67-89-AB", true},  {"0123.4567.89aB", true},
        {"01 23 45 67 89 ab", true},    {"0123456789ab", true},       {"01:23-45.67 89ab", true},
        {":01::23:45:67:89:ab.", true}, {"01-23-45-67-89", false},    {"01:23:45:67:89:AB:CD", false},
        {"01:23:45:67:89:AG", false},   {"0x0123456789ab", false},    {"", false},
        {"01:23:45\t67:89:ab", false},  {"01_23_45_67_89_ab", false}, {"０1:23:45:67:89:ab", false},
    };
    WakeOnLanService service;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(service.IsValidMacAddress(text), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(WakeOnLanService::ParseMacAddress(text), bytes) << c.Text;
        } else {
            try {
                WakeOnLanService::ParseMacAddress(text);
                ADD_FAILURE() << "accepted " << c.Text;
            } catch (const FormatError& error) {
                // The message names the text as it was passed.
                EXPECT_TRUE(error.Message().contains(QLatin1Char('"') + text + QLatin1Char('"'))) << c.Text;
            }
        }
    }
}

TEST(WakeOnLanMac, TheRefusalSaysWhatIsWrong)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zz:11:22:aa:bb:cc", "\"z\" is not a hexadecimal digit."},
        {"0g:11_22:aa:bb:cc", "\"g\", \"_\" are not hexadecimal digits."},
        {"01-23-45-67-89", "it has 10 hexadecimal digits and needs 12."},
    };
    for (const auto& [text, reason] : cases) {
        try {
            WakeOnLanService::ParseMacAddress(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("The MAC address \"%1\" is not valid: %2")
                                           .arg(QString::fromUtf8(text), QString::fromUtf8(reason)));
        }
    }
}

TEST(WakeOnLanPacket, IsSixFfBytesAndSixteenCopies)
{
    const QByteArray mac = QByteArray::fromHex("0123456789ab");
    const QByteArray packet = WakeOnLanService::BuildMagicPacket(mac);
    ASSERT_EQ(packet.size(), 102);
    EXPECT_EQ(packet.left(6), QByteArray(6, '\xff'));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(packet.mid(6 + 6 * k, 6), mac) << k;
    }
}

// The datagram arrives as Debian's wakeonlan sends it for the same address.
TEST(WakeOnLanSend, DatagramMatchesWakeonlanByteForByte)
{
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString port = QString::number(receiver.localPort());
    const auto receive = [&receiver] {
        QByteArray datagram;
        if (receiver.waitForReadyRead(5000)) {
            datagram.resize(receiver.pendingDatagramSize());
            receiver.readDatagram(datagram.data(), datagram.size());
        }
        return datagram;
    };

    const ProcessOutput tool =
        RunProcess(QStringLiteral("wakeonlan"), {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                                 QStringLiteral("-p"), port, QStringLiteral("01:23:45:67:89:ab")});
    ASSERT_EQ(tool.ExitCode, 0) << tool.StdErr.toStdString();
    const QByteArray reference = receive();
    ASSERT_EQ(reference.size(), 102);

    WakeOnLanService service;
    EXPECT_EQ(
        Async::WaitFor(service.SendMagicPacketAsync(QStringLiteral("01-23-45-67-89-AB"), QStringLiteral("127.0.0.1"),
                                                    port.toInt(), Async::CancellationToken::None())),
        Result<>());
    EXPECT_EQ(receive(), reference);
}

TEST(WakeOnLanSend, RefusalsAreFailedResultsInStepOrder)
{
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const int port = receiver.localPort();
    auto canceled = Async::CancellationTokenSource();
    canceled.Cancel();
    struct Case {
        const char* Name;
        QString Mac;
        QString Broadcast;
        int Port;
        Async::CancellationToken Token;
        FailureKind Kind;
        // The refusal's sentence of the tables and the value it names, or
        // (no key) a part of the message.
        const char* Key;
        QString Part;
    };
    const QString mac = QStringLiteral("01:23:45:67:89:ab");
    const QString loopback = QStringLiteral("127.0.0.1");
    const auto invalid = FailureKind::InvalidInput;
    const Case cases[] = {
        {"bad MAC before bad address", QStringLiteral("zz"), QStringLiteral("nope"), port,
         Async::CancellationToken::None(), invalid, nullptr, QStringLiteral("\"zz\"")},
        {"blank address", mac, QStringLiteral("  "), port, Async::CancellationToken::None(), invalid,
         "wakeOnLan.broadcastNotAddress", QStringLiteral("  ")},
        {"null address", mac, QString(), port, Async::CancellationToken::None(), invalid,
         "wakeOnLan.broadcastNotAddress", QString()},
        {"host name", mac, QStringLiteral("localhost"), port, Async::CancellationToken::None(), invalid,
         "wakeOnLan.broadcastNotAddress", QStringLiteral("localhost")},
        // 65536 + port would otherwise reach the receiver.
        {"port past 16 bits", mac, loopback, port + 65536, Async::CancellationToken::None(), invalid,
         "wakeOnLan.portOutOfRange", QString::number(port + 65536)},
        {"port 0", mac, loopback, 0, Async::CancellationToken::None(), invalid, "wakeOnLan.portOutOfRange",
         QStringLiteral("0")},
        {"negative port", mac, loopback, -9, Async::CancellationToken::None(), invalid, "wakeOnLan.portOutOfRange",
         QStringLiteral("-9")},
        {"canceled", mac, loopback, port, canceled.Token(), FailureKind::Cancelled, nullptr,
         Async::OperationCanceledError().Message()},
    };
    WakeOnLanService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Result<> result = Async::WaitFor(service.SendMagicPacketAsync(c.Mac, c.Broadcast, c.Port, c.Token));
        ASSERT_FALSE(result);
        const Failure& failure = result.error();
        EXPECT_EQ(failure.Kind, c.Kind);
        if (c.Key != nullptr) {
            ASSERT_TRUE(failure.Statement);
            EXPECT_EQ(failure.Statement->Key, QString::fromLatin1(c.Key));
            EXPECT_EQ(failure.Statement->Arguments, QVariantList{c.Part});
        } else {
            EXPECT_FALSE(failure.Statement);
            EXPECT_TRUE(failure.Message.contains(c.Part)) << failure.Message.toStdString();
        }
    }
    EXPECT_FALSE(receiver.waitForReadyRead(200));
}

} // namespace

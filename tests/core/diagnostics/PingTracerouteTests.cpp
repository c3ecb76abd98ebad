#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/IcmpEcho.h"
#include "core/diagnostics/PingService.h"
#include "core/diagnostics/TracerouteService.h"
#include "tests/support/DelayedEchoResponder.h"
#include "tests/support/NetworkLab.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <linux/capability.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Diagnostics;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

// Round trips with the hold of each, for a failure's message:
// "52.1 (50.3 held), ...".
template<typename Number>
std::string Listed(const std::vector<Number>& roundTrips, const std::vector<std::chrono::microseconds>& held)
{
    std::string text;
    for (size_t i = 0; i < roundTrips.size() && i < held.size(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(roundTrips[i]) + " (" +
                std::to_string(static_cast<double>(held[i].count()) / 1000.0) + " held)";
    }
    return text;
}

class IcmpLabTest : public ::testing::Test {
protected:
    void SetUp() override { TOLLGARD_REQUIRE_NETWORK_LAB(m_lab); }

    PingProbeResult Ping(const QString& from, const QString& host, int timeoutMs = 3000)
    {
        NetworkLab::Entered inside(*m_lab, from);
        return Async::WaitFor(m_ping.PingOnceAsync(host, timeoutMs, Async::CancellationToken::None()));
    }

    TracerouteHopResult Probe(const QString& from, const QString& host, int ttl, int timeoutMs = 3000)
    {
        NetworkLab::Entered inside(*m_lab, from);
        return Async::WaitFor(m_trace.ProbeHopAsync(host, ttl, timeoutMs, Async::CancellationToken::None()));
    }

    void Exec(const QString& ns, const QString& command)
    {
        QString output;
        ASSERT_TRUE(m_lab->Exec(ns, command.split(QLatin1Char(' ')), &output)) << output.toStdString();
    }

    std::unique_ptr<NetworkLab> m_lab;
    PingService m_ping;
    TracerouteService m_trace;
};

// The client uses an unprivileged datagram socket; the target's namespace
// allows none, so from there the raw socket (root holds CAP_NET_RAW) is used.
TEST_F(IcmpLabTest, EchoRepliesComeBackOverBothSocketKinds)
{
    struct Case {
        QString From;
        QString Host;
    };
    const Case cases[] = {
        {m_lab->Client(), QString::fromLatin1(NetworkLab::TargetV4)},
        {m_lab->Client(), QString::fromLatin1(NetworkLab::TargetV6)},
        {m_lab->Client(), QStringLiteral("::1")},
        {m_lab->Target(), QString::fromLatin1(NetworkLab::ClientV4)},
        {m_lab->Target(), QString::fromLatin1(NetworkLab::ClientV6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host.toStdString() + " from " + c.From.toStdString());
        const PingProbeResult result = Ping(c.From, c.Host);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (PingEcho{PingAnswer::Reply, c.Host, result->RoundtripMs}));
        EXPECT_GE(result->RoundtripMs, 0);
        EXPECT_LT(result->RoundtripMs, 1000);
    }
}

TEST_F(IcmpLabTest, RoundTripAgreesWithPingUnderDelay)
{
    Exec(m_lab->Target(), QStringLiteral("sysctl -qw net.ipv4.icmp_echo_ignore_all=1"));
    DelayedEchoResponder responder(m_lab->Target(), 50ms);
    ASSERT_TRUE(responder.Ready());
    constexpr int Echoes = 7;
    // Each round trip less the time the responder held that echo: what the
    // measure adds to the delay. The responder's thread sends late on a busy
    // machine, by a different amount each echo, so round trips taken at
    // different times are compared only after that hold is taken out.
    const auto added = [](double roundTripMs, std::chrono::microseconds held) {
        return roundTripMs - static_cast<double>(held.count()) / 1000.0;
    };
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };

    // With a deadline ping waits for every answer, where by itself it gives
    // up twice the slowest round trip after the last request, and a late
    // answer from a busy responder would be lost.
    // On a machine busy with other namespaces ping may lose a request of its
    // own (it ends early, one answer short); that run says nothing of the
    // measure, so it is run again, up to three times.
    QString output;
    std::vector<std::chrono::microseconds> pingHeld;
    std::vector<double> theirs;
    for (int attempt = 0; attempt < 3 && theirs.size() != static_cast<size_t>(Echoes); ++attempt) {
        if (attempt > 0) {
            // An answer still held from the run before is not this run's.
            std::this_thread::sleep_for(300ms);
            responder.TakeHolds();
        }
        output.clear();
        theirs.clear();
        ASSERT_TRUE(m_lab->Exec(m_lab->Client(),
                                {QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-c"),
                                 QString::number(Echoes), QStringLiteral("-i"), QStringLiteral("0.2"),
                                 QStringLiteral("-w"), QStringLiteral("30"), QString::fromLatin1(NetworkLab::TargetV4)},
                                &output))
            << output.toStdString();
        pingHeld = responder.TakeHolds();
        auto times = QRegularExpression(QStringLiteral("time=([0-9.]+) ms")).globalMatch(output);
        while (times.hasNext()) {
            theirs.push_back(times.next().captured(1).toDouble());
        }
    }
    ASSERT_EQ(theirs.size(), static_cast<size_t>(Echoes)) << output.toStdString();
    ASSERT_EQ(pingHeld.size(), theirs.size());

    std::vector<std::int64_t> ours;
    for (int i = 0; i < Echoes; ++i) {
        const PingProbeResult result = Ping(m_lab->Client(), QString::fromLatin1(NetworkLab::TargetV4));
        ASSERT_TRUE(result && result->Answer == PingAnswer::Reply)
            << (result ? result->Detail : result.error().Message).toStdString();
        ours.push_back(result->RoundtripMs);
    }
    const std::vector<std::chrono::microseconds> ourHeld = responder.TakeHolds();
    ASSERT_EQ(ourHeld.size(), ours.size());

    std::vector<double> theirsAdded;
    std::vector<double> oursAdded;
    for (int i = 0; i < Echoes; ++i) {
        SCOPED_TRACE(i);
        // Never below the time the echo was held, which is never below the
        // delay: whole milliseconds cut down, and the hold taken on the
        // kernel's stamps, so up to a millisecond less, and a little more.
        EXPECT_GE(ours[i], 49);
        EXPECT_GE(added(static_cast<double>(ours[i]), ourHeld[i]), -2.0) << "held " << ourHeld[i].count() << " us";
        theirsAdded.push_back(added(theirs[i], pingHeld[i]));
        oursAdded.push_back(added(static_cast<double>(ours[i]), ourHeld[i]));
    }
    // What the measure adds, in ping's range: a busy machine only adds time,
    // so the bound leaves room for that.
    EXPECT_LE(median(oursAdded), std::max(median(theirsAdded), 0.0) + 10.0)
        << "ping's median added " << median(theirsAdded) << " ms; " << Listed(theirs, pingHeld) << " against "
        << Listed(ours, ourHeld);
}

TEST_F(IcmpLabTest, HopsReportTheRouterThenTheDestination)
{
    struct Case {
        QString From;
        QString Host;
        QString Router;
    };
    const Case cases[] = {
        {m_lab->Client(), QString::fromLatin1(NetworkLab::TargetV4),
         QString::fromLatin1(NetworkLab::RouterClientSideV4)},
        {m_lab->Client(), QString::fromLatin1(NetworkLab::TargetV6),
         QString::fromLatin1(NetworkLab::RouterClientSideV6)},
        // Raw socket: the error is read from the quoted request.
        {m_lab->Target(), QString::fromLatin1(NetworkLab::ClientV4), QStringLiteral("10.77.2.1")},
        {m_lab->Target(), QString::fromLatin1(NetworkLab::ClientV6), QStringLiteral("fd77:2::1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host.toStdString() + " from " + c.From.toStdString());
        const TracerouteHopResult first = Probe(c.From, c.Host, 1);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, (TracerouteHop{1, c.Router, first->RoundtripMs, false, false, std::nullopt}));
        const TracerouteHopResult second = Probe(c.From, c.Host, 2);
        ASSERT_TRUE(second);
        EXPECT_EQ(*second, (TracerouteHop{2, c.Host, second->RoundtripMs, true, false, std::nullopt}));
    }
}

TEST_F(IcmpLabTest, RouterErrorsMapToTheirStatus)
{
    Exec(m_lab->Router(), QStringLiteral("ip route add unreachable 10.77.3.0/24"));
    Exec(m_lab->Router(), QStringLiteral("ip route add prohibit 10.77.4.0/24"));
    Exec(m_lab->Router(), QStringLiteral("ip -6 route add unreachable fd77:3::/64"));
    Exec(m_lab->Router(), QStringLiteral("ip -6 route add prohibit fd77:4::/64"));
    struct Case {
        QString From;
        QString Host;
        QString PingText;
        QString HopText;
    };
    const QString unreachable = QStringLiteral("Destination unreachable.");
    const Case cases[] = {
        {m_lab->Client(), QStringLiteral("10.77.3.9"), unreachable, QStringLiteral("DestinationHostUnreachable")},
        {m_lab->Client(), QStringLiteral("10.77.4.9"), QStringLiteral("DestinationProhibited"),
         QStringLiteral("DestinationProhibited")},
        {m_lab->Client(), QStringLiteral("fd77:3::9"), unreachable, QStringLiteral("DestinationNetworkUnreachable")},
        {m_lab->Client(), QStringLiteral("fd77:4::9"), QStringLiteral("DestinationProhibited"),
         QStringLiteral("DestinationProhibited")},
        {m_lab->Target(), QStringLiteral("10.77.3.9"), unreachable, QStringLiteral("DestinationHostUnreachable")},
        {m_lab->Target(), QStringLiteral("10.77.4.9"), QStringLiteral("DestinationProhibited"),
         QStringLiteral("DestinationProhibited")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host.toStdString() + " from " + c.From.toStdString());
        EXPECT_EQ(Ping(c.From, c.Host),
                  PingProbeResult(PingEcho{PingAnswer::Unreachable, std::nullopt, 0, c.PingText}));
        EXPECT_EQ(Probe(c.From, c.Host, 5),
                  TracerouteHopResult(TracerouteHop{5, std::nullopt, 0, false, true, c.HopText}));
    }
}

TEST_F(IcmpLabTest, SilenceTimesOutAndCancellationEndsTheWait)
{
    Exec(m_lab->Target(), QStringLiteral("nft add table inet lab"));
    Exec(m_lab->Target(), QStringLiteral("nft add chain inet lab in { type filter hook input priority 0 ; }"));
    Exec(m_lab->Target(), QStringLiteral("nft add rule inet lab in icmp type echo-request drop"));
    const QString target = QString::fromLatin1(NetworkLab::TargetV4);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Ping(m_lab->Client(), target, 400), PingProbeResult(PingEcho{PingAnswer::NoReply}));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(Probe(m_lab->Client(), target, 3, 300),
              TracerouteHopResult(TracerouteHop{3, std::nullopt, 0, false, true, std::nullopt}));

    NetworkLab::Entered inside(*m_lab, m_lab->Client());
    auto source = Async::CancellationTokenSource();
    source.CancelAfter(100ms);
    // Within the 5 s time-out these end as a cancel, not a timed-out result.
    EXPECT_THROW(Async::WaitFor(m_ping.PingOnceAsync(target, 5000, source.Token())), Async::OperationCanceledError);
    auto second = Async::CancellationTokenSource();
    second.CancelAfter(100ms);
    EXPECT_THROW(Async::WaitFor(m_trace.ProbeHopAsync(target, 4, 5000, second.Token())), Async::OperationCanceledError);
}

TEST_F(IcmpLabTest, WithoutPingSocketsOrRawCapabilityTheFailureNamesTheSetting)
{
    NetworkLab::Entered inside(*m_lab, m_lab->Target());
    ScopedWithoutCapability withoutRaw(CAP_NET_RAW);
    ASSERT_TRUE(withoutRaw.Dropped());
    const PingProbeResult ping = Async::WaitFor(
        m_ping.PingOnceAsync(QString::fromLatin1(NetworkLab::ClientV4), 1000, Async::CancellationToken::None()));
    ASSERT_FALSE(ping);
    // The sentence that names the setting is the page's, in the user's
    // language; the result carries its key.
    ASSERT_TRUE(ping.error().Statement);
    EXPECT_EQ(ping.error().Statement->Key, QStringLiteral("ping.notPermitted"));
    const TracerouteHopResult hop = Async::WaitFor(
        m_trace.ProbeHopAsync(QString::fromLatin1(NetworkLab::ClientV4), 7, 1000, Async::CancellationToken::None()));
    EXPECT_EQ(hop, TracerouteHopResult(Fail(ping.error())));
}

// Errors before anything is sent come back as failed results.
TEST(PingTracerouteArguments, UnsendableRequestsAreFailedResults)
{
    PingService ping;
    TracerouteService trace;
    const PingProbeResult empty = Async::WaitFor(ping.PingOnceAsync(QString(), 1000, Async::CancellationToken::None()));
    ASSERT_FALSE(empty);
    EXPECT_FALSE(empty.error().Message.isEmpty());
    for (int ttl : {0, 256, -1}) {
        const TracerouteHopResult hop = Async::WaitFor(
            trace.ProbeHopAsync(QStringLiteral("127.0.0.1"), ttl, 1000, Async::CancellationToken::None()));
        ASSERT_FALSE(hop) << ttl;
        EXPECT_FALSE(hop.error().Message.isEmpty());
    }
}

} // namespace

namespace {

QByteArray Ipv4Packet(const char* source, const char* destination, const QByteArray& payload)
{
    QByteArray header(20, '\0');
    header[0] = 0x45;
    header[2] = static_cast<char>((20 + payload.size()) >> 8);
    header[3] = static_cast<char>((20 + payload.size()) & 0xff);
    header[8] = 64;
    header[9] = 1; // ICMP
    const quint32 from = QHostAddress(QString::fromLatin1(source)).toIPv4Address();
    const quint32 to = QHostAddress(QString::fromLatin1(destination)).toIPv4Address();
    for (int i = 0; i < 4; ++i) {
        header[12 + i] = static_cast<char>(from >> (24 - 8 * i));
        header[16 + i] = static_cast<char>(to >> (24 - 8 * i));
    }
    return header + payload;
}

QByteArray Icmp(int type, int code, quint16 id, quint16 sequence, const QByteArray& rest = "data")
{
    QByteArray header(8, '\0');
    header[0] = static_cast<char>(type);
    header[1] = static_cast<char>(code);
    header[4] = static_cast<char>(id >> 8);
    header[5] = static_cast<char>(id & 0xff);
    header[6] = static_cast<char>(sequence >> 8);
    header[7] = static_cast<char>(sequence & 0xff);
    return header + rest;
}

// What a raw socket reads: replies and errors for our request are told from
// everybody else's by identifier, sequence and the quoted destination.
TEST(RawIcmpPackets, MatchOnlyTheirRequest)
{
    const IcmpEchoRequestKey key{false, 0x1234, 7, QHostAddress(QStringLiteral("10.0.0.2"))};
    const QHostAddress target(QStringLiteral("10.0.0.2"));
    const QHostAddress router(QStringLiteral("10.0.1.1"));
    const QByteArray ourRequest = Ipv4Packet("10.0.0.1", "10.0.0.2", Icmp(8, 0, 0x1234, 7));
    const QByteArray othersRequest = Ipv4Packet("10.0.0.1", "10.0.0.9", Icmp(8, 0, 0x1234, 7));
    struct Case {
        const char* Name;
        QByteArray Packet;
        QHostAddress From;
        std::optional<std::int32_t> Status;
    };
    const Case cases[] = {
        {"echo reply", Ipv4Packet("10.0.0.2", "10.0.0.1", Icmp(0, 0, 0x1234, 7)), target, 0},
        {"reply to another identifier", Ipv4Packet("10.0.0.2", "10.0.0.1", Icmp(0, 0, 0x1235, 7)), target,
         std::nullopt},
        {"reply to another sequence", Ipv4Packet("10.0.0.2", "10.0.0.1", Icmp(0, 0, 0x1234, 8)), target, std::nullopt},
        {"reply from elsewhere", Ipv4Packet("10.0.0.3", "10.0.0.1", Icmp(0, 0, 0x1234, 7)),
         QHostAddress(QStringLiteral("10.0.0.3")), std::nullopt},
        {"time exceeded", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(11, 0, 0, 0, ourRequest)), router, 11013},
        {"reassembly time exceeded", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(11, 1, 0, 0, ourRequest)), router, 11014},
        {"network unreachable", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(3, 0, 0, 0, ourRequest)), router, 11002},
        {"port unreachable", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(3, 3, 0, 0, ourRequest)), router, 11005},
        {"needs fragmentation", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(3, 4, 0, 0, ourRequest)), router, 11009},
        {"filtered", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(3, 13, 0, 0, ourRequest)), router, 11004},
        {"error about another destination", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(11, 0, 0, 0, othersRequest)),
         router, std::nullopt},
        {"error quoting too little", Ipv4Packet("10.0.1.1", "10.0.0.1", Icmp(11, 0, 0, 0, ourRequest.left(24))), router,
         std::nullopt},
        {"echo request", Ipv4Packet("10.0.0.1", "10.0.0.2", Icmp(8, 0, 0x1234, 7)), target, std::nullopt},
        {"truncated header", QByteArray("\x45\x00", 2), target, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto reply = ReadRawIcmpPacket(key, c.Packet, c.From);
        ASSERT_EQ(reply.has_value(), c.Status.has_value()) << c.Name;
        if (reply) {
            EXPECT_EQ(reply->Status, *c.Status) << c.Name;
            EXPECT_EQ(reply->Address, c.From) << c.Name;
        }
    }
    EXPECT_EQ(IcmpStatusName(11013), QStringLiteral("TtlExpired"));
    EXPECT_EQ(IcmpStatusName(11099), QStringLiteral("11099"));

    const IcmpEchoRequestKey v6{true, 0x1234, 0x42, QHostAddress(QStringLiteral("fd00::2"))};
    const auto reply6 = ReadRawIcmpPacket(v6, Icmp(129, 0, 0x1234, 0x42), QHostAddress(QStringLiteral("fd00::2")));
    ASSERT_TRUE(reply6.has_value());
    EXPECT_EQ(reply6->Status, 0);
}

} // namespace

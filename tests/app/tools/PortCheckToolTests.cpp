#include "app/pages/tools/PortCheckToolViewModel.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/FtpServers.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::PortCheckToolViewModel;
using App::Pages::ToolTexts;
using App::Theme::Tone;

namespace {

// A loopback server that greets every connection with the given text.
class GreetingServer {
public:
    explicit GreetingServer(QByteArray greeting) : m_greeting(std::move(greeting))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (auto* socket = m_server.nextPendingConnection()) {
                socket->write(m_greeting);
            }
        });
    }
    QString Port() const { return QString::number(m_server.serverPort()); }

private:
    QByteArray m_greeting;
    QTcpServer m_server;
};

class GatedProbe final : public Core::Diagnostics::ITcpPortProbeService {
public:
    Tests::Gate Replies;
    int Calls = 0;
    QCoro::Task<Core::Diagnostics::TcpPortCheckResult> CheckPortAsync(QString, int, int,
                                                                      Core::Async::CancellationToken ct) override
    {
        ++Calls;
        co_await Replies.PassAsync(ct);
        co_return Core::Diagnostics::TcpOpenPort{1, QStringLiteral("hello")};
    }
    QCoro::Task<QList<int>> ScanPortsAsync(QString, QList<int>, int, int, ScanProgress,
                                           Core::Async::CancellationToken) override
    {
        co_return QList<int>{};
    }
};

// Answers every check as open and notes the host it was asked for.
class RecordingProbe final : public Core::Diagnostics::ITcpPortProbeService {
public:
    QStringList Hosts;
    QCoro::Task<Core::Diagnostics::TcpPortCheckResult> CheckPortAsync(QString host, int, int,
                                                                      Core::Async::CancellationToken) override
    {
        Hosts.append(host);
        co_return Core::Diagnostics::TcpOpenPort{1, std::nullopt};
    }
    QCoro::Task<QList<int>> ScanPortsAsync(QString, QList<int>, int, int, ScanProgress,
                                           Core::Async::CancellationToken) override
    {
        co_return QList<int>{};
    }
};

} // namespace

TEST(PortCheckToolTest, PortTextsThatAreAndAreNotPorts)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"22", 22},   {" 22 ", 22},  {"+22", 22}, {"1", 1},     {"65535", 65535},
        {"0", {}},    {"65536", {}}, {"-1", {}},  {"22.5", {}}, {"1,000", {}},
        {"0x16", {}}, {"abc", {}},   {"", {}},    {"2 2", {}},  {"99999999999", {}},
    };
    for (const auto& [text, port] : cases) {
        EXPECT_EQ(ToolTexts::Port(QString::fromLatin1(text)), port) << text;
    }
}

// Against real servers on loopback: sshd's and vsftpd's greetings, a banner
// of two lines, a silent port, a refused one, and input that is no check.
TEST(PortCheckToolTest, ChecksRealPorts)
{
    Core::Diagnostics::TcpPortProbeService probe;
    PortCheckToolViewModel page(probe);
    auto checkOf = [&](const QString& host, const QString& port) {
        page.setHost(host);
        page.setPort(port);
        Core::Async::WaitFor(page.CheckAsync());
        return std::pair(page.StatusText(), page.StatusTone());
    };

    GreetingServer twoLines("first line\r\nsecond <b>line</b>\r\n");
    auto [text, tone] = checkOf(QStringLiteral("  127.0.0.1 "), twoLines.Port());
    EXPECT_EQ(tone, Tone::Success);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Port %1 is open (").arg(twoLines.Port()))) << text.toStdString();
    EXPECT_EQ(page.Banner(), QStringLiteral("first line\r\nsecond <b>line</b>"));

    GreetingServer blank(" \r\n");
    std::tie(text, tone) = checkOf(QStringLiteral("127.0.0.1"), blank.Port());
    EXPECT_EQ(tone, Tone::Success);
    EXPECT_EQ(page.Banner(), QString());

    Tests::SilentListener silent;
    std::tie(text, tone) = checkOf(QStringLiteral("127.0.0.1"), QString::number(silent.Port()));
    EXPECT_EQ(tone, Tone::Success);
    EXPECT_EQ(page.Banner(), QString());

    const Tests::RefusingPort refusing;
    const int closed = refusing.Port();
    std::tie(text, tone) = checkOf(QStringLiteral("127.0.0.1"), QString::number(closed));
    EXPECT_EQ(tone, Tone::Danger);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The check of port %1 failed. 127.0.0.1 refused").arg(closed)))
        << text.toStdString();
    EXPECT_FALSE(page.Checking());

    for (const auto& [host, port] : {std::pair("", "abc"), std::pair("  ", "22"), std::pair("h", "0")}) {
        std::tie(text, tone) = checkOf(QString::fromLatin1(host), QString::fromLatin1(port));
        EXPECT_EQ(text, QStringLiteral("Enter a host and a port from 1 to 65535.")) << host << port;
        EXPECT_EQ(tone, Tone::Danger);
    }

    if (!Tests::SshdFixture::UnavailableReason()) {
        auto sshd = Tests::SshdFixture::Start();
        ASSERT_NE(sshd, nullptr);
        checkOf(QStringLiteral("127.0.0.1"), QString::number(sshd->Port()));
        EXPECT_TRUE(page.Banner().startsWith(QStringLiteral("SSH-2.0-"))) << page.Banner().toStdString();
    }
    if (!Tests::VsftpdFixture::UnavailableReason()) {
        auto ftp = Tests::VsftpdFixture::Start();
        ASSERT_NE(ftp, nullptr);
        checkOf(QStringLiteral("127.0.0.1"), QString::number(ftp->Port()));
        EXPECT_TRUE(page.Banner().startsWith(QStringLiteral("220"))) << page.Banner().toStdString();
    }
}

// The host is read as the address fields read it: an IPv6 address in
// brackets or without them is the address itself; a port after the host, or
// anything that is no host, is refused before anything is sent.
TEST(PortCheckToolTest, ReadsTheHostAsTheAddressFieldsDo)
{
    RecordingProbe probe;
    PortCheckToolViewModel page(probe);
    page.setPort(QStringLiteral("22"));
    const std::pair<const char*, const char*> cases[] = {
        {"[::1]", "::1"},         {" ::1 ", "::1"},         {"[fe80::1%eth0]", "fe80::1%eth0"},
        {"host.lab", "host.lab"}, {"10.0.0.1", "10.0.0.1"}, {"host.lab:22", nullptr},
        {"[::1]:22", nullptr},    {"[host.lab]", nullptr},  {"a b", nullptr},
    };
    for (const auto& [typed, checked] : cases) {
        probe.Hosts.clear();
        page.setHost(QString::fromLatin1(typed));
        Core::Async::WaitFor(page.CheckAsync());
        if (checked) {
            EXPECT_EQ(probe.Hosts, QStringList{QString::fromLatin1(checked)}) << typed;
            EXPECT_EQ(page.StatusTone(), Tone::Success) << typed;
        } else {
            EXPECT_TRUE(probe.Hosts.isEmpty()) << typed;
            EXPECT_EQ(page.StatusText(), QStringLiteral("Enter a host and a port from 1 to 65535.")) << typed;
        }
    }
}

// The button is off while a check runs (a second check starts nothing);
// a page closed during the check is left alone.
TEST(PortCheckToolTest, OneCheckAtATimeAndCloseMidway)
{
    GatedProbe probe;
    probe.Replies.Closed = true;
    Tests::ToolNavigator nav(std::make_unique<PortCheckToolViewModel>(probe));
    auto* page = nav.Push(std::make_unique<PortCheckToolViewModel>(probe));
    page->setHost(QStringLiteral("h"));
    page->setPort(QStringLiteral("22"));
    page->check();
    EXPECT_TRUE(page->Checking());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Working…"));
    page->check();
    EXPECT_EQ(probe.Calls, 1);
    probe.Replies.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Checking(); }));
    EXPECT_EQ(page->Banner(), QStringLiteral("hello"));

    probe.Replies.Closed = true;
    page->check();
    EXPECT_EQ(page->Banner(), QString());
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [&] { probe.Replies.Open(); }));
}

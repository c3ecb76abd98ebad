#include "core/ssh/SshUrlParser.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;

TEST(SshUrlParser, SplitsHostAndPort)
{
    struct Case {
        const char* Text;
        std::int32_t Default;
        const char* Host;
        std::int32_t Port;
    };
    const Case cases[] = {
        {"", 22, "", 22},
        {"  \t ", 22, "", 22},
        {"web.lan", 22, "web.lan", 22},
        {"  web.lan  ", 443, "web.lan", 443},
        {"web.lan:2222", 22, "web.lan", 2222},
        {"10.0.0.5:65535", 22, "10.0.0.5", 65535},
        {"web.lan:1", 0, "web.lan", 1},
        {"web.lan: 2222", 22, "web.lan", 2222},
        {"web.lan:+2222", 22, "web.lan", 2222},
        {"web.lan:02222", 22, "web.lan", 2222},
        {"https://pve.lan:8006/", 22, "pve.lan", 8006},
        {"https://pve.lan:8006///", 22, "pve.lan", 8006},
        {"ssh://web.lan", 22, "web.lan", 22},
        // Not a number after the colon: the whole text is the host.
        {"https://pve.lan:8006/api2/json", 22, "pve.lan:8006/api2/json", 22},
        {"web.lan:ssh", 22, "web.lan:ssh", 22},
        {"web.lan:", 22, "web.lan:", 22},
        // A colon at the very start leaves no host to split off.
        {":2222", 22, ":2222", 22},
        // Everything before the scheme separator goes, whatever it is.
        {"junk text://web.lan:23", 22, "web.lan", 23},
        // IPv6: brackets give host and port; bare addresses are hosts.
        {"[::1]:2222", 22, "::1", 2222},
        {"[::1]", 22, "::1", 22},
        {"ssh://[fe80::1%eth0]:22/", 2222, "fe80::1%eth0", 22},
        {"fe80::1", 22, "fe80::1", 22},
        {"2001:db8::8:800:200c:417a", 3389, "2001:db8::8:800:200c:417a", 3389},
        {"::1", 0, "::1", 0},
    };
    for (const auto& c : cases) {
        const auto result = SshUrlParser::ParseHostPort(QString::fromUtf8(c.Text), c.Default);
        EXPECT_EQ(result, (HostPort{QString::fromUtf8(c.Host), c.Port})) << c.Text;
    }
}

TEST(SshUrlParser, RefusesPortsOutsideTheRangeAndBrokenBrackets)
{
    const char* texts[] = {"web.lan:0", "web.lan:-5",   "web.lan:65536", "web.lan:99999999999999",
                           "[::1]:0",   "[::1]:70000",  "[::1",          "[::1]x",
                           "[::1]:ssh", "https://h:-1/"};
    for (const char* text : texts) {
        try {
            (void)SshUrlParser::ParseHostPort(QString::fromUtf8(text), 22);
            ADD_FAILURE() << "accepted " << text;
        } catch (const FormatError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(text))) << error.what();
        }
    }
}

TEST(SshUrlParser, FormatHostPortBracketsIpv6SoItParsesBack)
{
    EXPECT_EQ(SshUrlParser::FormatHostPort(QStringLiteral("web.lan"), 22), QStringLiteral("web.lan:22"));
    EXPECT_EQ(SshUrlParser::FormatHostPort(QStringLiteral("fe80::1"), 2222), QStringLiteral("[fe80::1]:2222"));
    for (const auto* host : {"web.lan", "10.1.2.3", "fe80::1%eth0"}) {
        const auto text = SshUrlParser::FormatHostPort(QString::fromUtf8(host), 2022);
        EXPECT_EQ(SshUrlParser::ParseHostPort(text, 22), (HostPort{QString::fromUtf8(host), 2022})) << host;
    }
}

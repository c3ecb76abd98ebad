#include "app/localization/AppStrings.h"
#include "app/pages/tools/WhoisToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/WhoisService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/FakeWhoisServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::WhoisToolViewModel;
using App::Theme::Tone;
using Core::Diagnostics::WhoisService;

namespace {

WhoisService::Settings At(quint16 port) { return {QStringLiteral("127.0.0.1"), port}; }

} // namespace

// Against a whois server on loopback: the trimmed query goes out as one
// line and the reply shows as it came; a blank query does nothing; control
// characters are refused before anything is sent; a server that cannot be
// reached is a failure with its reason, and the last reply is gone.
TEST(WhoisToolTest, LooksUpAndReports)
{
    const QByteArray reply = "domain: <b>example</b>.test\r\n\r\n  status:   active\r\n";
    Tests::FakeWhoisServer server(QHostAddress::LocalHost, 0, reply);
    ASSERT_TRUE(server.IsListening());
    WhoisService whois(At(server.Port()));
    WhoisToolViewModel page(whois);

    page.setQuery(QStringLiteral("   "));
    Core::Async::WaitFor(page.LookupAsync());
    EXPECT_EQ(server.ConnectionsAccepted(), 0);
    EXPECT_EQ(page.StatusText(), App::Localization::Text("tools.queryRequired"));

    page.setQuery(QStringLiteral("  example.test "));
    Core::Async::WaitFor(page.LookupAsync());
    ASSERT_EQ(server.Queries().size(), 1);
    EXPECT_EQ(server.Queries().first(), QByteArray("example.test\r\n"));
    EXPECT_EQ(page.Response(), QString::fromUtf8(reply));
    EXPECT_EQ(page.StatusText(), QString());
    EXPECT_FALSE(page.LookingUp());

    for (const char* hostile : {"a.test\r\nb.test", "a\tb", "a\x1b[2J"}) {
        page.setQuery(QString::fromLatin1(hostile));
        Core::Async::WaitFor(page.LookupAsync());
        EXPECT_EQ(page.StatusText(),
                  QStringLiteral("A query cannot contain control characters such as tabs or line breaks."));
        EXPECT_EQ(page.Response(), QString());
    }
    EXPECT_EQ(server.ConnectionsAccepted(), 1);

    const Tests::RefusingPort refusing;
    WhoisService nowhere(At(static_cast<quint16>(refusing.Port())));
    WhoisToolViewModel failing(nowhere);
    failing.setQuery(QStringLiteral("example.test"));
    Core::Async::WaitFor(failing.LookupAsync());
    EXPECT_EQ(failing.StatusTone(), Tone::Danger);
    EXPECT_TRUE(failing.StatusText().startsWith(QStringLiteral("The whois lookup failed. 127.0.0.1 refused")))
        << failing.StatusText().toStdString();
    EXPECT_EQ(failing.Response(), QString());
}

// A server that never finishes its reply: closing the page ends the lookup.
TEST(WhoisToolTest, ClosingThePageEndsTheLookup)
{
    Tests::FakeWhoisServer server(QHostAddress::LocalHost, 0, "partial", false);
    WhoisService whois(At(server.Port()));
    Tests::ToolNavigator nav(std::make_unique<WhoisToolViewModel>(whois));
    auto* page = nav.Push(std::make_unique<WhoisToolViewModel>(whois));
    page->setQuery(QStringLiteral("example.test"));
    page->lookup();
    EXPECT_TRUE(page->LookingUp());
    ASSERT_TRUE(Tests::Eventually([&] { return server.Queries().size() == 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [] {}));
}

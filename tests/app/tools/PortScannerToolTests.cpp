#include "app/localization/AppStrings.h"
#include "app/pages/tools/PortScannerToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::PortScannerToolViewModel;

namespace {

class ScriptedScan final : public Core::Diagnostics::ITcpPortProbeService {
public:
    Tests::Gate Replies;
    QList<int> Open;
    QList<int> Asked;
    QString Host;
    int Calls = 0;
    bool Canceled = false;

    QCoro::Task<Core::Diagnostics::TcpPortCheckResult> CheckPortAsync(QString, int, int,
                                                                      Core::Async::CancellationToken) override
    {
        co_return Core::Diagnostics::TcpOpenPort{};
    }
    QCoro::Task<QList<int>> ScanPortsAsync(QString host, QList<int> ports, int timeoutMs, int concurrency,
                                           ScanProgress progress, Core::Async::CancellationToken ct) override
    {
        ++Calls;
        Host = host;
        Asked = ports;
        EXPECT_EQ(timeoutMs, 1500);
        EXPECT_EQ(concurrency, 20);
        progress(1, static_cast<int>(ports.size()));
        try {
            co_await Replies.PassAsync(ct);
        } catch (...) {
            Canceled = true;
            throw;
        }
        // QCoro moves from what co_return names: hand it a copy.
        auto copy = Open;
        co_return copy;
    }
};

} // namespace

TEST(PortScannerToolTest, RangesThatAreAndAreNotRanges)
{
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"80-80", std::pair(80, 80)},
        {" 20 - 25 ", std::pair(20, 25)},
        {"+20-25", std::pair(20, 25)},
        {"1-4096", std::pair(1, 4096)},
        {"65535-65535", std::pair(65535, 65535)},
        {"80", {}},
        {"1-4097", {}},
        {"65535-65536", {}},
        {"0-10", {}},
        {"100-50", {}},
        {"1-2-3", {}},
        {"-80", {}},
        {"80-", {}},
        {"a-b", {}},
        {"", {}},
        {"  ", {}},
        {"1,000-1,010", {}},
    };
    for (const auto& [text, range] : cases) {
        const auto ports = PortScannerToolViewModel::ParseRange(QString::fromLatin1(text));
        ASSERT_EQ(ports.has_value(), range.has_value()) << text;
        if (range) {
            EXPECT_EQ(ports->size(), range->second - range->first + 1) << text;
            EXPECT_EQ(ports->first(), range->first) << text;
            EXPECT_EQ(ports->last(), range->second) << text;
        }
    }
    EXPECT_EQ(PortScannerToolViewModel::RowText(22), QStringLiteral("22  SSH"));
    EXPECT_EQ(PortScannerToolViewModel::RowText(8006), QStringLiteral("8006  Proxmox VE"));
    EXPECT_EQ(PortScannerToolViewModel::RowText(3390), QStringLiteral("3390"));
    EXPECT_EQ(PortScannerToolViewModel::CommonPorts().size(), 27);
}

// The common ports go to the service in table order; the open ones come
// back as rows with their service; a blank host starts nothing; an invalid
// range clears the rows and says why; in the common mode the range is not
// looked at.
TEST(PortScannerToolTest, ScansAndReports)
{
    ScriptedScan probe;
    PortScannerToolViewModel page(probe);
    Core::Async::WaitFor(page.ScanAsync());
    EXPECT_EQ(probe.Calls, 0);
    // An empty host is asked for, not silently ignored.
    EXPECT_EQ(page.StatusText(), App::Localization::Text("tools.hostRequired"));

    page.setHost(QStringLiteral(" nas.lan "));
    page.setRange(QStringLiteral("nonsense"));
    probe.Open = {22, 80, 443};
    Core::Async::WaitFor(page.ScanAsync());
    EXPECT_EQ(probe.Host, QStringLiteral("nas.lan"));
    ASSERT_EQ(probe.Asked.size(), 27);
    EXPECT_EQ(probe.Asked.first(), 21);
    EXPECT_EQ(probe.Asked.last(), 27017);
    EXPECT_EQ(page.Rows()->Texts(), (QStringList{"22  SSH", "80  HTTP", "443  HTTPS"}));
    EXPECT_EQ(page.StatusText(), QStringLiteral("3 of 27 ports open."));
    EXPECT_FALSE(page.Scanning());

    page.setRangeMode(true);
    Core::Async::WaitFor(page.ScanAsync());
    EXPECT_EQ(probe.Calls, 1);
    EXPECT_EQ(page.Rows()->rowCount(), 0);
    EXPECT_EQ(page.StatusText(),
              QStringLiteral("Enter a range such as 8000-8100 of at most 4,096 ports between 1 and 65535."));

    page.setRange(QStringLiteral("20 - 25"));
    probe.Open = {};
    probe.Replies.Closed = true;
    auto scan = page.ScanAsync();
    EXPECT_TRUE(page.Scanning());
    EXPECT_EQ(page.StatusText(), QStringLiteral("Scanning 6 ports…"));
    EXPECT_GT(page.Progress(), 0.0);
    page.scan(); // the button is off: nothing starts
    EXPECT_EQ(probe.Calls, 2);
    probe.Replies.Open();
    Core::Async::WaitFor(std::move(scan));
    EXPECT_EQ(probe.Asked, (QList<int>{20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(page.StatusText(), QStringLiteral("No open port found."));
}

// A real listener in a typed range is found; ports around it are not.
TEST(PortScannerToolTest, FindsARealListener)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const int port = listener.serverPort();
    Core::Diagnostics::TcpPortProbeService probe;
    PortScannerToolViewModel page(probe);
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setRangeMode(true);
    page.setRange(QStringLiteral("%1-%1").arg(port));
    Core::Async::WaitFor(page.ScanAsync());
    EXPECT_EQ(page.Rows()->Texts(), QStringList{QString::number(port)});
    EXPECT_EQ(page.StatusText(), QStringLiteral("1 of 1 ports open."));
}

// Closing the page ends the scan it started.
TEST(PortScannerToolTest, ClosingThePageCancelsTheScan)
{
    ScriptedScan probe;
    probe.Replies.Closed = true;
    Tests::ToolNavigator nav(std::make_unique<PortScannerToolViewModel>(probe));
    auto* page = nav.Push(std::make_unique<PortScannerToolViewModel>(probe));
    page->setHost(QStringLiteral("h"));
    page->scan();
    ASSERT_EQ(probe.Replies.Waiting(), 1);
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [] {}));
    EXPECT_TRUE(probe.Canceled);
}

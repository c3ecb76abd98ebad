// Time from a tap on a tile of the tools hub to the first frame that shows
// the pushed tool page, for every tool, in the real window on in-memory
// stores (offscreen, Qt Quick's software renderer unless the platform says
// otherwise). Each round opens every tool once and goes back; the first
// round (QML types loaded for the first time) is reported apart. Beside the
// tools, the same measure for the search page, the smallest page the shell
// pushes, as the toolkit's floor on this machine. Target: under 100 ms.
//
//   bench_tool_open [rounds, 15]

#include "app/pages/parts/PageRoutes.h"
#include "tests/app/window/WindowHarness.h"
#include "bench/QmlWarnings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using App::Pages::ToolPage;

namespace {

// From the call that pushes a page to the first frame swapped after it.
double TimeToFirstFrame(QQuickWindow& window, const std::function<void()>& push)
{
    bool swapped = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    push();
    window.update();
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!swapped) {
        loop.exec();
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return swapped ? ms : -1;
}

struct Summary {
    double Median = 0;
    double Low = 0;
    double High = 0;
};

Summary Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return {};
    }
    return {values[values.size() / 2], values.front(), values.back()};
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QmlWarnings::Install();
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 15;

    Tests::WindowHarness harness;
    if (!harness.Open()) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    auto& navigator = harness.Navigator();
    navigator.SetCurrentTab(1);
    Tests::Settle();

    const std::pair<ToolPage, const char*> tools[] = {
        {ToolPage::Ping, "ping"},
        {ToolPage::Traceroute, "traceroute"},
        {ToolPage::Whois, "whois"},
        {ToolPage::PortCheck, "port check"},
        {ToolPage::PortScanner, "port scanner"},
        {ToolPage::Sftp, "SFTP"},
        {ToolPage::QuickSsh, "quick SSH"},
        {ToolPage::QuickRdp, "quick RDP"},
        {ToolPage::Certificate, "certificate"},
        {ToolPage::DeviceInfo, "device info"},
        {ToolPage::Ftp, "FTP"},
        {ToolPage::WakeOnLan, "Wake-on-LAN"},
        {ToolPage::Smb, "SMB"},
    };
    const auto open = [&](const std::function<void()>& push) {
        const double ms = TimeToFirstFrame(*harness.window, push);
        navigator.goBack();
        Tests::Settle();
        return ms;
    };

    std::vector<double> first;
    std::vector<std::vector<double>> times(std::size(tools));
    std::vector<double> floor;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < std::size(tools); ++i) {
            const double ms = open([&] { harness.shell->Routes().OpenTool(tools[i].first); });
            (round == 0 ? first : times[i]).push_back(ms);
        }
        floor.push_back(open([&] { harness.shell->Routes().OpenSearch(); }));
    }

    std::printf("platform: %s, %d rounds (the first apart)\n", qPrintable(QGuiApplication::platformName()), rounds);
    std::printf("%-16s %10s %10s %10s %12s\n", "page", "median ms", "min ms", "max ms", "first ms");
    double worst = 0;
    for (size_t i = 0; i < std::size(tools); ++i) {
        const auto s = Summarise(times[i]);
        worst = std::max(worst, s.Median);
        std::printf("%-16s %10.1f %10.1f %10.1f %12.1f\n", tools[i].second, s.Median, s.Low, s.High, first[i]);
    }
    const auto f = Summarise(floor);
    std::printf("%-16s %10.1f %10.1f %10.1f %12s\n", "search (floor)", f.Median, f.Low, f.High, "-");
    std::printf("target: every tool's median under 100 ms -> %s (slowest median %.1f ms)\n",
                worst < 100 ? "met" : "missed", worst);
    return QmlWarnings::Verdict(0);
}

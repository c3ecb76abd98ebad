#pragma once

#include "app/framework/Navigator.h"
#include "app/framework/PageViewModel.h"
#include "core/diagnostics/IDeviceNetworkInfoService.h"
#include "core/diagnostics/IPingService.h"
#include "tests/app/shell/ShellFakes.h"

#include <deque>
#include <memory>
#include <vector>

namespace Tollgard::Tests {

// A navigator whose one tab holds a root page, for pushing the page under test.
struct ToolNavigator {
    std::unique_ptr<App::Framework::Navigator> Navigator;

    explicit ToolNavigator(std::unique_ptr<App::Framework::PageViewModel> root)
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::move(root));
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
    }

    template<typename Page>
    Page* Push(std::unique_ptr<Page> page)
    {
        return static_cast<Page*>(Navigator->Push(std::move(page)));
    }
};

// Answers pings from a script (success when the round trip is set), each
// answer held at the gate while it is closed.
class FakePing final : public Core::Diagnostics::IPingService {
public:
    Gate Replies;
    std::deque<Core::Diagnostics::PingProbeResult> Script;
    QStringList Hosts;
    int Calls = 0;
    // A reply already on its way: the caller's cancel does not stop it.
    bool IgnoresCancel = false;

    QCoro::Task<Core::Diagnostics::PingProbeResult> PingOnceAsync(QString host, int timeoutMs,
                                                                  Core::Async::CancellationToken ct) override
    {
        Hosts.append(host);
        ++Calls;
        LastTimeout = timeoutMs;
        // Past the script, nothing answers.
        Core::Diagnostics::PingProbeResult result = Core::Diagnostics::PingEcho{Core::Diagnostics::PingAnswer::NoReply};
        if (!Script.empty()) {
            result = Script.front();
            Script.pop_front();
        }
        const Core::Async::CancellationToken gateToken = IgnoresCancel ? Core::Async::CancellationToken::None() : ct;
        co_await Replies.PassAsync(gateToken);
        co_return result;
    }
    int LastTimeout = 0;
};

// The device's interfaces as set when a read started; reads can be held at
// the gate (the name servers come over D-Bus, so a read takes turns).
class FakeDeviceNetwork final : public Core::Diagnostics::IDeviceNetworkInfoService {
public:
    QList<Core::Diagnostics::LocalNetworkInterfaceInfo> Interfaces;
    mutable Gate Held;
    mutable int Calls = 0;

    QCoro::Task<QList<Core::Diagnostics::LocalNetworkInterfaceInfo>> GetLocalInterfacesAsync() const override
    {
        ++Calls;
        auto answer = Interfaces;
        co_await Held.PassAsync(Core::Async::CancellationToken::None());
        co_return answer;
    }
};

} // namespace Tollgard::Tests

#pragma once

#include "core/widgets/IHomeScreenWidgetService.h"

namespace Tollgard::App::Platform {

// The desktop has no home-screen widget: the dashboard's snapshots go nowhere.
class HomeScreenWidgetService final : public Core::Widgets::IHomeScreenWidgetService {
public:
    bool IsSupported() const override { return false; }
    QCoro::Task<> UpdateSnapshotAsync(QList<Core::Widgets::WidgetHostSummary>, Core::Async::CancellationToken) override
    {
        co_return;
    }
};

// A desktop window has no orientation to hold; the RDP console page calls
// this around its session all the same.
class OrientationLockService {
public:
    void LockLandscape() {}
    void Unlock() {}
};

} // namespace Tollgard::App::Platform

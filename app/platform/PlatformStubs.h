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

// Holds a device's screen in landscape while a remote desktop is shown.
class IOrientationLockService {
public:
    virtual ~IOrientationLockService() = default;
    virtual void LockLandscape() = 0;
    virtual void Unlock() = 0;
};

// A desktop window has no orientation to hold; the RDP console page locks
// and unlocks it around its appearing all the same.
class OrientationLockService final : public IOrientationLockService {
public:
    void LockLandscape() override {}
    void Unlock() override {}
};

} // namespace Tollgard::App::Platform

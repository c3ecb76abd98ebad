#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Settings {

enum class AppColorTheme : int32_t {
    System = 0, // follow the desktop's light or dark appearance
    Light = 1,
    Dark = 2,
};

// The outcome of the last cloud push: when it ran (UTC) and whether it worked.
// No time means no push was ever recorded.
struct CloudSyncStatus {
    std::optional<QDateTime> Time;
    bool Succeeded = false;

    bool operator==(const CloudSyncStatus&) const = default;
};

// The user's settings. Values are stored as given: nothing is validated or
// clamped here (the settings page limits what can be chosen). Every operation
// completes at once.
class IAppSettingsStore {
public:
    virtual ~IAppSettingsStore() = default;

    virtual QCoro::Task<int32_t> GetDashboardRefreshSecondsAsync() = 0;
    virtual QCoro::Task<> SetDashboardRefreshSecondsAsync(int32_t seconds) = 0;
    virtual QCoro::Task<bool> GetAppLockEnabledAsync() = 0;
    virtual QCoro::Task<> SetAppLockEnabledAsync(bool enabled) = 0;
    virtual QCoro::Task<bool> GetICloudSyncEnabledAsync() = 0;
    virtual QCoro::Task<> SetICloudSyncEnabledAsync(bool enabled) = 0;
    virtual QCoro::Task<CloudSyncStatus> GetICloudSyncStatusAsync() = 0;
    virtual QCoro::Task<> SetICloudSyncStatusAsync(QDateTime time, bool succeeded) = 0;
    virtual QCoro::Task<std::optional<QString>> GetICloudLastAppliedRevisionAsync() = 0;
    virtual QCoro::Task<> SetICloudLastAppliedRevisionAsync(QString revision) = 0;
    virtual QCoro::Task<AppColorTheme> GetAppColorThemeAsync() = 0;
    virtual QCoro::Task<> SetAppColorThemeAsync(AppColorTheme theme) = 0;
    virtual QCoro::Task<QString> GetAppLanguageAsync() = 0;
    virtual QCoro::Task<> SetAppLanguageAsync(QString language) = 0;
    virtual QCoro::Task<bool> GetHasSeededDemoEndpointsAsync() = 0;
    // Sets the flag before the demonstration endpoints are added, so they are
    // seeded at most once per installation.
    virtual QCoro::Task<> SetHasSeededDemoEndpointsAsync() = 0;
    // Clears it again when adding them failed (a store that refused every
    // write), so that a later start seeds them.
    virtual QCoro::Task<> ClearHasSeededDemoEndpointsAsync() = 0;
    virtual QCoro::Task<bool> GetServerLocationLookupEnabledAsync() = 0;
    virtual QCoro::Task<> SetServerLocationLookupEnabledAsync(bool enabled) = 0;
};

} // namespace Tollgard::Core::Settings

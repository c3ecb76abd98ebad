#pragma once

#include "app/platform/Preferences.h"
#include "core/dyndns/INoIpStateStore.h"
#include "core/settings/IAppSettingsStore.h"

#include <memory>

namespace Tollgard::App::Platform {

// .NET ticks: 100-nanosecond intervals since 0001-01-01T00:00:00 UTC. The
// sync time is stored in this form so stored preferences stay readable by
// every version of the application. A time that no tick count holds (outside
// the years 1 to 9999, or invalid) raises ArgumentOutOfRangeError.
int64_t ToUtcTicks(const QDateTime& time);
std::optional<QDateTime> FromUtcTicks(int64_t ticks);

// The stable stored names of the colour themes, and their reading rules: the
// exact member name, or a decimal number; anything else is System.
QString AppColorThemeName(Core::Settings::AppColorTheme theme);
Core::Settings::AppColorTheme ParseAppColorTheme(const QString& text);

class PreferencesAppSettingsStore final : public Core::Settings::IAppSettingsStore {
public:
    // The language is also read at start-up, before any service exists, with
    // this key and default (see ReadAppLanguage).
    static const QString AppLanguageKey;
    static const QString DefaultAppLanguage;
    static QString ReadAppLanguage(const Preferences& preferences);

    explicit PreferencesAppSettingsStore(std::shared_ptr<Preferences> preferences);

    QCoro::Task<int32_t> GetDashboardRefreshSecondsAsync() override;
    QCoro::Task<> SetDashboardRefreshSecondsAsync(int32_t seconds) override;
    QCoro::Task<bool> GetAppLockEnabledAsync() override;
    QCoro::Task<> SetAppLockEnabledAsync(bool enabled) override;
    QCoro::Task<bool> GetICloudSyncEnabledAsync() override;
    QCoro::Task<> SetICloudSyncEnabledAsync(bool enabled) override;
    QCoro::Task<Core::Settings::CloudSyncStatus> GetICloudSyncStatusAsync() override;
    QCoro::Task<> SetICloudSyncStatusAsync(QDateTime time, bool succeeded) override;
    QCoro::Task<std::optional<QString>> GetICloudLastAppliedRevisionAsync() override;
    QCoro::Task<> SetICloudLastAppliedRevisionAsync(QString revision) override;
    QCoro::Task<Core::Settings::AppColorTheme> GetAppColorThemeAsync() override;
    QCoro::Task<> SetAppColorThemeAsync(Core::Settings::AppColorTheme theme) override;
    QCoro::Task<QString> GetAppLanguageAsync() override;
    QCoro::Task<> SetAppLanguageAsync(QString language) override;
    QCoro::Task<bool> GetHasSeededDemoEndpointsAsync() override;
    QCoro::Task<> SetHasSeededDemoEndpointsAsync() override;
    QCoro::Task<> ClearHasSeededDemoEndpointsAsync() override;
    QCoro::Task<bool> GetServerLocationLookupEnabledAsync() override;
    QCoro::Task<> SetServerLocationLookupEnabledAsync(bool enabled) override;

private:
    std::shared_ptr<Preferences> m_preferences;
};

class PreferencesNoIpStateStore final : public Core::DynDns::INoIpStateStore {
public:
    explicit PreferencesNoIpStateStore(std::shared_ptr<Preferences> preferences);

    QCoro::Task<std::optional<QString>> GetLastKnownIpAsync() override;
    QCoro::Task<> SaveLastKnownIpAsync(QString address) override;

private:
    std::shared_ptr<Preferences> m_preferences;
};

} // namespace Tollgard::App::Platform

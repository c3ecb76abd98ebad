#include "app/platform/PreferencesAppSettingsStore.h"

#include <array>

namespace Tollgard::App::Platform {

using Core::Settings::AppColorTheme;
using Core::Settings::CloudSyncStatus;

namespace {

const QString DashboardRefreshSecondsKey = QStringLiteral("Settings/DashboardRefreshSeconds");
const QString AppLockEnabledKey = QStringLiteral("Settings/AppLockEnabled");
const QString CloudSyncEnabledKey = QStringLiteral("Settings/CloudSyncEnabled");
const QString CloudSyncStatusTimeKey = QStringLiteral("Settings/CloudSyncStatusTimeUtcTicks");
const QString CloudSyncStatusSucceededKey = QStringLiteral("Settings/CloudSyncStatusSucceeded");
const QString CloudLastAppliedRevisionKey = QStringLiteral("Settings/CloudLastAppliedRevision");
const QString AppColorThemeKey = QStringLiteral("Settings/AppColorTheme");
const QString HasSeededDemoEndpointsKey = QStringLiteral("Settings/HasSeededDemoEndpoints");
const QString ServerLocationLookupEnabledKey = QStringLiteral("Settings/ServerLocationLookupEnabled");
const QString LastKnownIpKey = QStringLiteral("DynDns/LastKnownIp");

constexpr int32_t DefaultDashboardRefreshSeconds = 20;

// Ticks at 1970-01-01T00:00:00Z and the largest tick count a time can have
// (9999-12-31T23:59:59.9999999Z).
constexpr int64_t UnixEpochTicks = 621355968000000000LL;
constexpr int64_t MaxTicks = 3155378975999999999LL;
constexpr int64_t TicksPerMillisecond = 10000;

const std::array<QString, 3> ThemeNames = {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};

} // namespace

int64_t ToUtcTicks(const QDateTime& time)
{
    // Checked before multiplying: QDateTime reaches far past the years 1 to
    // 9999 that tick counts cover, and the product would overflow.
    constexpr int64_t MinMilliseconds = -UnixEpochTicks / TicksPerMillisecond;
    constexpr int64_t MaxMilliseconds = (MaxTicks - UnixEpochTicks) / TicksPerMillisecond;
    const int64_t milliseconds = time.isValid() ? time.toMSecsSinceEpoch() : MinMilliseconds - 1;
    if (milliseconds < MinMilliseconds || milliseconds > MaxMilliseconds) {
        throw Core::ArgumentOutOfRangeError(
            Core::FailureKind::Failed,
            QStringLiteral("The time is not a valid time between the years 1 and 9999 and cannot be stored."));
    }
    return milliseconds * TicksPerMillisecond + UnixEpochTicks;
}

std::optional<QDateTime> FromUtcTicks(int64_t ticks)
{
    if (ticks < 0 || ticks > MaxTicks) {
        return std::nullopt;
    }
    const int64_t sinceEpoch = ticks - UnixEpochTicks;
    // Floor, so times before 1970 with a sub-millisecond part round down too.
    int64_t milliseconds = sinceEpoch / TicksPerMillisecond;
    if (sinceEpoch % TicksPerMillisecond < 0) {
        --milliseconds;
    }
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

QString AppColorThemeName(AppColorTheme theme)
{
    const auto value = static_cast<int32_t>(theme);
    if (value >= 0 && value < static_cast<int32_t>(ThemeNames.size())) {
        return ThemeNames[static_cast<size_t>(value)];
    }
    return QString::number(value);
}

AppColorTheme ParseAppColorTheme(const QString& text)
{
    for (size_t i = 0; i < ThemeNames.size(); ++i) {
        if (text == ThemeNames[i]) {
            return static_cast<AppColorTheme>(i);
        }
    }
    bool ok = false;
    const int32_t number = text.trimmed().toInt(&ok);
    return ok ? static_cast<AppColorTheme>(number) : AppColorTheme::System;
}

const QString PreferencesAppSettingsStore::AppLanguageKey = QStringLiteral("Settings/AppLanguage");
const QString PreferencesAppSettingsStore::DefaultAppLanguage = QStringLiteral("en");

QString PreferencesAppSettingsStore::ReadAppLanguage(const Preferences& preferences)
{
    return preferences.GetString(AppLanguageKey, DefaultAppLanguage);
}

PreferencesAppSettingsStore::PreferencesAppSettingsStore(std::shared_ptr<Preferences> preferences)
    : m_preferences(std::move(preferences))
{
}

QCoro::Task<int32_t> PreferencesAppSettingsStore::GetDashboardRefreshSecondsAsync()
{
    co_return m_preferences->GetInt32(DashboardRefreshSecondsKey, DefaultDashboardRefreshSeconds);
}

QCoro::Task<> PreferencesAppSettingsStore::SetDashboardRefreshSecondsAsync(int32_t seconds)
{
    m_preferences->SetInt32(DashboardRefreshSecondsKey, seconds);
    co_return;
}

QCoro::Task<bool> PreferencesAppSettingsStore::GetAppLockEnabledAsync()
{
    co_return m_preferences->GetBool(AppLockEnabledKey, false);
}

QCoro::Task<> PreferencesAppSettingsStore::SetAppLockEnabledAsync(bool enabled)
{
    m_preferences->SetBool(AppLockEnabledKey, enabled);
    co_return;
}

QCoro::Task<bool> PreferencesAppSettingsStore::GetICloudSyncEnabledAsync()
{
    co_return m_preferences->GetBool(CloudSyncEnabledKey, false);
}

QCoro::Task<> PreferencesAppSettingsStore::SetICloudSyncEnabledAsync(bool enabled)
{
    m_preferences->SetBool(CloudSyncEnabledKey, enabled);
    co_return;
}

QCoro::Task<CloudSyncStatus> PreferencesAppSettingsStore::GetICloudSyncStatusAsync()
{
    // The outcome alone means nothing: without a time no push was recorded.
    if (!m_preferences->Contains(CloudSyncStatusTimeKey)) {
        co_return CloudSyncStatus{};
    }
    const auto time = FromUtcTicks(m_preferences->GetInt64(CloudSyncStatusTimeKey, 0));
    co_return CloudSyncStatus{time, m_preferences->GetBool(CloudSyncStatusSucceededKey, false)};
}

QCoro::Task<> PreferencesAppSettingsStore::SetICloudSyncStatusAsync(QDateTime time, bool succeeded)
{
    m_preferences->SetInt64(CloudSyncStatusTimeKey, ToUtcTicks(time));
    m_preferences->SetBool(CloudSyncStatusSucceededKey, succeeded);
    co_return;
}

QCoro::Task<std::optional<QString>> PreferencesAppSettingsStore::GetICloudLastAppliedRevisionAsync()
{
    if (!m_preferences->Contains(CloudLastAppliedRevisionKey)) {
        co_return std::nullopt;
    }
    co_return m_preferences->GetString(CloudLastAppliedRevisionKey, {});
}

QCoro::Task<> PreferencesAppSettingsStore::SetICloudLastAppliedRevisionAsync(QString revision)
{
    m_preferences->SetString(CloudLastAppliedRevisionKey, revision);
    co_return;
}

QCoro::Task<AppColorTheme> PreferencesAppSettingsStore::GetAppColorThemeAsync()
{
    co_return ParseAppColorTheme(m_preferences->GetString(AppColorThemeKey, AppColorThemeName(AppColorTheme::System)));
}

QCoro::Task<> PreferencesAppSettingsStore::SetAppColorThemeAsync(AppColorTheme theme)
{
    m_preferences->SetString(AppColorThemeKey, AppColorThemeName(theme));
    co_return;
}

QCoro::Task<QString> PreferencesAppSettingsStore::GetAppLanguageAsync() { co_return ReadAppLanguage(*m_preferences); }

QCoro::Task<> PreferencesAppSettingsStore::SetAppLanguageAsync(QString language)
{
    m_preferences->SetString(AppLanguageKey, language);
    co_return;
}

QCoro::Task<bool> PreferencesAppSettingsStore::GetHasSeededDemoEndpointsAsync()
{
    co_return m_preferences->GetBool(HasSeededDemoEndpointsKey, false);
}

QCoro::Task<> PreferencesAppSettingsStore::SetHasSeededDemoEndpointsAsync()
{
    m_preferences->SetBool(HasSeededDemoEndpointsKey, true);
    co_return;
}

QCoro::Task<> PreferencesAppSettingsStore::ClearHasSeededDemoEndpointsAsync()
{
    m_preferences->SetBool(HasSeededDemoEndpointsKey, false);
    co_return;
}

QCoro::Task<bool> PreferencesAppSettingsStore::GetServerLocationLookupEnabledAsync()
{
    co_return m_preferences->GetBool(ServerLocationLookupEnabledKey, true);
}

QCoro::Task<> PreferencesAppSettingsStore::SetServerLocationLookupEnabledAsync(bool enabled)
{
    m_preferences->SetBool(ServerLocationLookupEnabledKey, enabled);
    co_return;
}

PreferencesNoIpStateStore::PreferencesNoIpStateStore(std::shared_ptr<Preferences> preferences)
    : m_preferences(std::move(preferences))
{
}

QCoro::Task<std::optional<QString>> PreferencesNoIpStateStore::GetLastKnownIpAsync()
{
    if (!m_preferences->Contains(LastKnownIpKey)) {
        co_return std::nullopt;
    }
    co_return m_preferences->GetString(LastKnownIpKey, {});
}

QCoro::Task<> PreferencesNoIpStateStore::SaveLastKnownIpAsync(QString address)
{
    m_preferences->SetString(LastKnownIpKey, address);
    co_return;
}

} // namespace Tollgard::App::Platform

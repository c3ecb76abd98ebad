#include "app/pages/settings/SettingsViewModel.h"

#include "app/localization/AppStrings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <exception>

namespace Tollgard::App::Pages {

using Core::Settings::AppColorTheme;
using Localization::AppStrings;
using Localization::Text;

namespace {

// The names of the colour themes, in the order of ThemeOptions.
const char* const ThemeKeys[] = {"settings.themeSystem", "settings.themeLight", "settings.themeDark"};

} // namespace

const QList<AppColorTheme>& SettingsViewModel::ThemeOptions()
{
    static const QList<AppColorTheme> options{AppColorTheme::System, AppColorTheme::Light, AppColorTheme::Dark};
    return options;
}

const QStringList& SettingsViewModel::LanguageCodes()
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("de")};
    return codes;
}

const QStringList& SettingsViewModel::LanguageDisplayNames()
{
    // Each language in its own words, so that anyone finds theirs.
    static const QStringList names{QStringLiteral("English"), QStringLiteral("Deutsch")};
    return names;
}

int SettingsViewModel::ClampRefresh(int seconds)
{
    return std::clamp(seconds, MinimumRefreshSeconds, MaximumRefreshSeconds);
}

SettingsViewModel::SettingsViewModel(SettingsServices services, PageRoutes& routes)
    : m_services(std::move(services)), m_routes(routes)
{
    SetTitle(AppStrings::Get(QStringLiteral("tab.settings")));
    m_cloudSync = new CloudSyncViewModel({*this, PageLifetime(), [this] { return m_loaded; },
                                          [this](const QString& text, Theme::Tone tone) { ShowStatus(text, tone); }},
                                         m_services.Settings, m_services.CloudSync, this);
    Run(LoadAsync());
}

QStringList SettingsViewModel::ThemeNames() const
{
    QStringList names;
    for (const auto* key : ThemeKeys) {
        names.append(Text(key));
    }
    return names;
}

QString SettingsViewModel::VersionText() const
{
    return Text("settings.version", {QCoreApplication::applicationVersion(), QSysInfo::buildCpuArchitecture()});
}

QCoro::Task<> SettingsViewModel::LoadAsync()
{
    auto alive = Alive();
    if (m_loaded) {
        co_return;
    }
    // Each setting is read on its own: one that cannot be read keeps its
    // control empty or at its default and does not keep the others from
    // loading. The first failure is shown once everything else is in.
    std::exception_ptr failure;
    auto keep = [&failure] {
        if (!failure) {
            failure = std::current_exception();
        }
    };

    try {
        const auto theme = co_await m_services.Settings.GetAppColorThemeAsync();
        if (!alive) {
            co_return;
        }
        SetThemeIndex(std::max<int>(0, static_cast<int>(ThemeOptions().indexOf(theme))));
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    try {
        const auto language = co_await m_services.Settings.GetAppLanguageAsync();
        if (!alive) {
            co_return;
        }
        SetLanguageIndex(std::max<int>(0, static_cast<int>(LanguageCodes().indexOf(language))));
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    try {
        const int seconds = co_await m_services.Settings.GetDashboardRefreshSecondsAsync();
        if (!alive) {
            co_return;
        }
        SetRefresh(ClampRefresh(seconds));
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    try {
        const bool lookup = co_await m_services.Settings.GetServerLocationLookupEnabledAsync();
        if (!alive) {
            co_return;
        }
        SetLookup(lookup);
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    try {
        // Without a way to unlock, the lock shows off (whatever is stored) and
        // cannot be switched.
        const bool available = co_await m_services.Authentication.IsAvailableAsync();
        if (!alive) {
            co_return;
        }
        SetLockAvailable(available);
        if (available) {
            const bool enabled = co_await m_services.Settings.GetAppLockEnabledAsync();
            if (!alive) {
                co_return;
            }
            SetLockEnabled(enabled);
        }
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    try {
        co_await m_cloudSync->LoadAsync(alive);
    } catch (...) {
        keep();
    }
    if (!alive) {
        co_return;
    }
    m_loaded = true;
    Q_EMIT loadedChanged();
    Q_EMIT appLockAvailableChanged();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> SettingsViewModel::ChooseThemeAsync(int index)
{
    auto alive = Alive();
    if (!m_loaded || index < 0 || index >= ThemeOptions().size()) {
        co_return;
    }
    const auto theme = ThemeOptions().at(index);
    SetThemeIndex(index);
    co_await m_services.Settings.SetAppColorThemeAsync(theme);
    if (!alive) {
        co_return;
    }
    // The window changes its appearance at once, without being rebuilt.
    if (m_services.ApplyTheme) {
        m_services.ApplyTheme(theme);
    }
    ClearStatus();
}

QCoro::Task<> SettingsViewModel::ChooseLanguageAsync(int index)
{
    auto alive = Alive();
    if (!m_loaded || index < 0 || index >= LanguageCodes().size() || index == m_languageIndex) {
        co_return;
    }
    SetLanguageIndex(index);
    co_await m_services.Settings.SetAppLanguageAsync(LanguageCodes().at(index));
    if (!alive) {
        co_return;
    }
    ClearStatus();
    // The texts of the running window stay as they are until the next start.
    if (!m_languageNoteVisible) {
        m_languageNoteVisible = true;
        Q_EMIT languageNoteVisibleChanged();
    }
    co_await m_services.Dialogs.AlertAsync(Text("settings.languageChangedTitle"), Text("settings.languageNote"),
                                           Text("common.ok"), alive.Token());
}

QCoro::Task<> SettingsViewModel::SetRefreshSecondsAsync(int seconds)
{
    auto alive = Alive();
    if (!m_loaded) {
        co_return;
    }
    const int clamped = ClampRefresh(seconds);
    if (clamped == m_refreshSeconds) {
        co_return;
    }
    SetRefresh(clamped);
    co_await m_services.Settings.SetDashboardRefreshSecondsAsync(clamped);
    if (!alive) {
        co_return;
    }
    ClearStatus();
}

QCoro::Task<> SettingsViewModel::SetServerLocationLookupAsync(bool enabled)
{
    auto alive = Alive();
    if (!m_loaded) {
        co_return;
    }
    SetLookup(enabled);
    co_await m_services.Settings.SetServerLocationLookupEnabledAsync(enabled);
    if (!alive) {
        co_return;
    }
    ClearStatus();
}

QCoro::Task<> SettingsViewModel::SetAppLockAsync(bool enabled)
{
    auto alive = Alive();
    if (!m_loaded || !m_appLockAvailable || m_appLockBusy) {
        // The switch shows what is stored again.
        Q_EMIT appLockEnabledChanged();
        co_return;
    }
    if (enabled) {
        // On only after the password unlocked once: the switch stays off
        // until then, and the password field asks for it.
        Q_EMIT appLockEnabledChanged();
        if (!m_appLockEnabled) {
            SetPasswordShown(true);
        }
        co_return;
    }
    SetPasswordShown(false);
    SetLockBusy(true);
    bool stored = false;
    try {
        stored = co_await m_services.SetAppLock(false, {});
    } catch (...) {
        if (alive) {
            SetLockBusy(false);
            Q_EMIT appLockEnabledChanged();
        }
        throw;
    }
    if (!alive) {
        co_return;
    }
    SetLockBusy(false);
    if (stored) {
        SetLockEnabled(false);
        ClearStatus();
    } else {
        Q_EMIT appLockEnabledChanged();
        ShowFailure(Framework::Failures::Invalid("settings.appLockNotChanged"));
    }
}

QCoro::Task<> SettingsViewModel::ConfirmAppLockAsync(QString password)
{
    auto alive = Alive();
    if (!m_loaded || !m_appLockPasswordShown || m_appLockBusy) {
        co_return;
    }
    SetLockBusy(true);
    SetLockRefused(false);
    bool stored = false;
    try {
        stored = co_await m_services.SetAppLock(true, std::move(password));
    } catch (...) {
        if (alive) {
            SetLockBusy(false);
        }
        throw;
    }
    if (!alive) {
        co_return;
    }
    SetLockBusy(false);
    if (!stored) {
        // Stays off: a lock that this password cannot open must not be on.
        SetLockRefused(true);
        co_return;
    }
    SetLockRefused(false);
    SetPasswordShown(false);
    SetLockEnabled(true);
    ClearStatus();
}

void SettingsViewModel::fileDialogFailed() { ShowFailure(Framework::Failures::Stated("fileDialog.failed")); }

void SettingsViewModel::cancelAppLock()
{
    if (m_appLockBusy) {
        return;
    }
    SetPasswordShown(false);
    SetLockRefused(false);
    Q_EMIT appLockEnabledChanged();
}

void SettingsViewModel::openCredentials() { m_routes.OpenCredentialManager(); }
void SettingsViewModel::openBackup() { m_routes.OpenBackup(); }
void SettingsViewModel::openNoIpAccount() { m_routes.OpenNoIpAccount(); }
void SettingsViewModel::openLicences() { m_routes.OpenLicences(); }
void SettingsViewModel::openTab(int tab) { m_routes.OpenTab(tab); }
void SettingsViewModel::openSearch() { m_routes.OpenSearch(); }

void SettingsViewModel::SetThemeIndex(int index)
{
    if (index != m_themeIndex) {
        m_themeIndex = index;
        Q_EMIT themeIndexChanged();
    }
}

void SettingsViewModel::SetLanguageIndex(int index)
{
    if (index != m_languageIndex) {
        m_languageIndex = index;
        Q_EMIT languageIndexChanged();
    }
}

void SettingsViewModel::SetRefresh(int seconds)
{
    if (seconds != m_refreshSeconds) {
        m_refreshSeconds = seconds;
        Q_EMIT refreshSecondsChanged();
    }
}

void SettingsViewModel::SetLookup(bool enabled)
{
    if (enabled != m_serverLocationLookup) {
        m_serverLocationLookup = enabled;
        Q_EMIT serverLocationLookupChanged();
    }
}

void SettingsViewModel::SetLockAvailable(bool available)
{
    if (available != m_appLockAvailable) {
        m_appLockAvailable = available;
        Q_EMIT appLockAvailableChanged();
    }
}

void SettingsViewModel::SetLockEnabled(bool enabled)
{
    if (enabled != m_appLockEnabled) {
        m_appLockEnabled = enabled;
        Q_EMIT appLockEnabledChanged();
    }
}

void SettingsViewModel::SetPasswordShown(bool shown)
{
    if (shown != m_appLockPasswordShown) {
        m_appLockPasswordShown = shown;
        Q_EMIT appLockPasswordShownChanged();
    }
}

void SettingsViewModel::SetLockRefused(bool refused)
{
    if (refused != m_appLockRefused) {
        m_appLockRefused = refused;
        Q_EMIT appLockRefusedChanged();
    }
}

void SettingsViewModel::SetLockBusy(bool busy)
{
    if (busy != m_appLockBusy) {
        m_appLockBusy = busy;
        Q_EMIT appLockBusyChanged();
    }
}

} // namespace Tollgard::App::Pages

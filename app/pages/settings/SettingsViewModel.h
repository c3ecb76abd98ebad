#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/settings/CloudSyncViewModel.h"
#include "core/sync/ICloudBackupSyncService.h"
#include "core/security/IBiometricAuthService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace Tollgard::App::Pages {

// What the settings tab works with. The application lock is switched through
// the application object, which turns it on only after one successful unlock
// with the account password; the colour theme applies through the theme
// controller of the running window.
struct SettingsServices {
    Core::Settings::IAppSettingsStore& Settings;
    Core::Security::IBiometricAuthService& Authentication;
    Framework::DialogService& Dialogs;
    // True when the setting was stored (on: the password unlocked once).
    std::function<QCoro::Task<bool>(bool enabled, QString password)> SetAppLock;
    // Makes a colour theme the window's appearance at once; may be empty.
    std::function<void(Core::Settings::AppColorTheme)> ApplyTheme;
    // Synchronisation of the encrypted backup through the cloud store; none
    // (or a store that is not supported here) hides the section.
    Core::Sync::ICloudBackupSyncService* CloudSync = nullptr;
};

// The settings tab: colour theme (at once), language (at the next start),
// the dashboard's refresh interval, the server-location lookup, the
// application lock, the cloud synchronisation (its own view model), and the rows that open the credential manager, backup,
// the No-IP account and the licence notices. The stored values are read once
// when the page is made; until then the controls are disabled, so no change
// made meanwhile is lost or overwritten. Every change is stored at once.
class SettingsViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(bool loaded READ Loaded NOTIFY loadedChanged)
    Q_PROPERTY(QStringList themeNames READ ThemeNames CONSTANT)
    Q_PROPERTY(int themeIndex READ ThemeIndex NOTIFY themeIndexChanged)
    Q_PROPERTY(QStringList languageNames READ LanguageNames CONSTANT)
    Q_PROPERTY(int languageIndex READ LanguageIndex NOTIFY languageIndexChanged)
    Q_PROPERTY(bool languageNoteVisible READ LanguageNoteVisible NOTIFY languageNoteVisibleChanged)
    Q_PROPERTY(int refreshSeconds READ RefreshSeconds NOTIFY refreshSecondsChanged)
    Q_PROPERTY(int refreshMinimum READ RefreshMinimum CONSTANT)
    Q_PROPERTY(int refreshMaximum READ RefreshMaximum CONSTANT)
    Q_PROPERTY(int refreshStep READ RefreshStep CONSTANT)
    Q_PROPERTY(bool serverLocationLookup READ ServerLocationLookup NOTIFY serverLocationLookupChanged)
    Q_PROPERTY(bool appLockAvailable READ AppLockAvailable NOTIFY appLockAvailableChanged)
    Q_PROPERTY(bool appLockEnabled READ AppLockEnabled NOTIFY appLockEnabledChanged)
    Q_PROPERTY(bool appLockNoteVisible READ AppLockNoteVisible NOTIFY appLockAvailableChanged)
    Q_PROPERTY(bool appLockPasswordShown READ AppLockPasswordShown NOTIFY appLockPasswordShownChanged)
    Q_PROPERTY(bool appLockBusy READ AppLockBusy NOTIFY appLockBusyChanged)
    // The password given did not unlock: said under the field, where the
    // user looks.
    Q_PROPERTY(bool appLockRefused READ AppLockRefused NOTIFY appLockRefusedChanged)
    Q_PROPERTY(QString versionText READ VersionText CONSTANT)
    // The cloud synchronisation section.
    Q_PROPERTY(Tollgard::App::Pages::CloudSyncViewModel* cloudSync READ CloudSync CONSTANT)

public:
    // The refresh interval the page offers, in seconds.
    static constexpr int MinimumRefreshSeconds = 10;
    static constexpr int MaximumRefreshSeconds = 30;
    static constexpr int RefreshStepSeconds = 5;

    // The colour themes in picker order; the language codes (the first is the
    // default) and their names, which are not translated.
    static const QList<Core::Settings::AppColorTheme>& ThemeOptions();
    static const QStringList& LanguageCodes();
    static const QStringList& LanguageDisplayNames();
    // A stored interval as the stepper shows it: within the offered range.
    static int ClampRefresh(int seconds);

    SettingsViewModel(SettingsServices services, PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/settings/SettingsPage.qml")); }

    bool Loaded() const { return m_loaded; }
    QStringList ThemeNames() const;
    int ThemeIndex() const { return m_themeIndex; }
    QStringList LanguageNames() const { return LanguageDisplayNames(); }
    int LanguageIndex() const { return m_languageIndex; }
    bool LanguageNoteVisible() const { return m_languageNoteVisible; }
    int RefreshSeconds() const { return m_refreshSeconds; }
    int RefreshMinimum() const { return MinimumRefreshSeconds; }
    int RefreshMaximum() const { return MaximumRefreshSeconds; }
    int RefreshStep() const { return RefreshStepSeconds; }
    bool ServerLocationLookup() const { return m_serverLocationLookup; }
    bool AppLockAvailable() const { return m_appLockAvailable; }
    bool AppLockEnabled() const { return m_appLockEnabled; }
    bool AppLockNoteVisible() const { return m_loaded && !m_appLockAvailable; }
    bool AppLockPasswordShown() const { return m_appLockPasswordShown; }
    bool AppLockBusy() const { return m_appLockBusy; }
    bool AppLockRefused() const { return m_appLockRefused; }
    QString VersionText() const;
    CloudSyncViewModel* CloudSync() const { return m_cloudSync; }

    // Reads every stored setting into the page (started by the constructor).
    QCoro::Task<> LoadAsync();
    // The user's changes; each is stored at once. Ignored until loaded.
    QCoro::Task<> ChooseThemeAsync(int index);
    QCoro::Task<> ChooseLanguageAsync(int index);
    QCoro::Task<> SetRefreshSecondsAsync(int seconds);
    QCoro::Task<> SetServerLocationLookupAsync(bool enabled);
    // Off: stored at once. On: the password field shows, and the lock goes
    // on only when ConfirmAppLockAsync unlocks with the account password.
    QCoro::Task<> SetAppLockAsync(bool enabled);
    QCoro::Task<> ConfirmAppLockAsync(QString password);

    Q_INVOKABLE void chooseTheme(int index) { Run(ChooseThemeAsync(index)); }
    Q_INVOKABLE void chooseLanguage(int index) { Run(ChooseLanguageAsync(index)); }
    Q_INVOKABLE void setRefreshSeconds(int seconds) { Run(SetRefreshSecondsAsync(seconds)); }
    Q_INVOKABLE void setServerLocationLookup(bool enabled) { Run(SetServerLocationLookupAsync(enabled)); }
    Q_INVOKABLE void setAppLock(bool enabled) { Run(SetAppLockAsync(enabled)); }
    Q_INVOKABLE void confirmAppLock(const QString& password) { Run(ConfirmAppLockAsync(password)); }
    Q_INVOKABLE void cancelAppLock();
    // The cloud folder's dialog could not be shown.
    Q_INVOKABLE void fileDialogFailed();

    Q_INVOKABLE void openCredentials();
    Q_INVOKABLE void openBackup();
    Q_INVOKABLE void openNoIpAccount();
    Q_INVOKABLE void openLicences();
    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();

Q_SIGNALS:
    void loadedChanged();
    void themeIndexChanged();
    void languageIndexChanged();
    void languageNoteVisibleChanged();
    void refreshSecondsChanged();
    void serverLocationLookupChanged();
    void appLockAvailableChanged();
    void appLockEnabledChanged();
    void appLockPasswordShownChanged();
    void appLockBusyChanged();
    void appLockRefusedChanged();

private:
    void SetThemeIndex(int index);
    void SetLanguageIndex(int index);
    void SetRefresh(int seconds);
    void SetLookup(bool enabled);
    void SetLockAvailable(bool available);
    void SetLockEnabled(bool enabled);
    void SetPasswordShown(bool shown);
    void SetLockBusy(bool busy);
    void SetLockRefused(bool refused);
    SettingsServices m_services;
    PageRoutes& m_routes;
    bool m_loaded = false;
    int m_themeIndex = -1;
    int m_languageIndex = -1;
    bool m_languageNoteVisible = false;
    int m_refreshSeconds = MinimumRefreshSeconds;
    bool m_serverLocationLookup = false;
    bool m_appLockAvailable = false;
    bool m_appLockEnabled = false;
    bool m_appLockPasswordShown = false;
    bool m_appLockBusy = false;
    bool m_appLockRefused = false;
    CloudSyncViewModel* m_cloudSync = nullptr;
};

} // namespace Tollgard::App::Pages

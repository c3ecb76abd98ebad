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
    if (m_services.CloudSync) {
        connect(&m_services.CloudSync->Notifier(), &Core::Export::CloudSyncNotifier::reported, this,
                &SettingsViewModel::OnCloudReported);
    }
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
        co_await LoadCloudSyncAsync(alive);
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
        ShowFailure(Framework::Failures::Invalid(Text("settings.appLockNotChanged")));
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

QCoro::Task<> SettingsViewModel::LoadCloudSyncAsync(Framework::Guard guard)
{
    auto* cloud = m_services.CloudSync;
    if (!cloud || !cloud->IsSupported()) {
        co_return;
    }
    m_cloudSyncAvailable = true;
    Q_EMIT cloudSyncChanged();
    const bool enabled = co_await m_services.Settings.GetICloudSyncEnabledAsync();
    if (!guard) {
        co_return;
    }
    m_cloudSyncEnabled = enabled;
    m_cloudSyncStored = enabled;
    Q_EMIT cloudSyncChanged();
    const bool hasPassphrase = co_await cloud->HasPassphraseAsync();
    if (!guard) {
        co_return;
    }
    m_hasPassphrase = hasPassphrase;
    m_cloudFolder = cloud->Folder();
    Q_EMIT cloudSyncChanged();
    co_await RefreshCloudStatusAsync(guard);
}

namespace {

using Core::Export::CloudSyncOutcome;

// What the last run did, in words: the service's own report of this process
// where it has one, else what the stored record says.
Framework::StatusView CloudStatusOf(const Core::Export::CloudSyncReport& report, const QString& when, bool succeeded)
{
    switch (report.Outcome) {
    case CloudSyncOutcome::Pushed:
        return {Text("settings.cloudSyncPushed", {when}), Theme::Tone::Success};
    case CloudSyncOutcome::UpToDate:
        return {Text("settings.cloudSyncUpToDate", {when}), Theme::Tone::Success};
    case CloudSyncOutcome::Imported:
        return {Text("settings.cloudSyncImported", {when, QVariant::fromValue(report.FromOtherDevice)}),
                Theme::Tone::Success};
    case CloudSyncOutcome::Merged: {
        QString text = Text("settings.cloudSyncMerged",
                            {when, QVariant::fromValue(report.FromOtherDevice), QVariant::fromValue(report.KeptTwice)});
        if (!report.NoIpAccountCopy.isEmpty()) {
            text += QLatin1Char(' ') + Text("settings.cloudSyncNoIpKeptTwice", {report.NoIpAccountCopy});
        }
        return {text, Theme::Tone::Success};
    }
    case CloudSyncOutcome::NoPassphrase:
    case CloudSyncOutcome::WrongPassphrase:
    case CloudSyncOutcome::Unreadable:
    case CloudSyncOutcome::NoFolder: {
        // Each reason has a sentence of its own, in the user's language.
        const char* reason = report.Outcome == CloudSyncOutcome::NoPassphrase      ? "settings.cloudSyncNoPassphrase"
                             : report.Outcome == CloudSyncOutcome::WrongPassphrase ? "settings.cloudSyncWrongPassphrase"
                             : report.Outcome == CloudSyncOutcome::Unreadable      ? "settings.cloudSyncUnreadable"
                                                                                   : "settings.cloudSyncNoFolder";
        return Framework::Failures::Describe(Framework::Failures::Stated(
            "settings.cloudSyncFailedBecause", {when, AppStrings::Get(QString::fromLatin1(reason))}));
    }
    case CloudSyncOutcome::Failed: {
        // A store or the export failed: its words only behind the sentence.
        const QString reason = report.Message ? Framework::Failures::Sentence(Framework::Failures::FromKind(
                                                    Framework::Outcome::Failed, report.Message))
                                              : Text("settings.cloudSyncPushFailed");
        return Framework::Failures::Describe(
            Framework::Failures::Stated("settings.cloudSyncFailedBecause", {when, reason}));
    }
    case CloudSyncOutcome::None:
    case CloudSyncOutcome::NothingToDo:
        break;
    }
    return succeeded ? Framework::StatusView{Text("settings.cloudSyncSucceeded", {when}), Theme::Tone::Success}
                     : Framework::Failures::Describe(Framework::Failures::Stated("settings.cloudSyncFailed", {when}));
}

} // namespace

QCoro::Task<> SettingsViewModel::RefreshCloudStatusAsync(Framework::Guard guard)
{
    const auto status = co_await m_services.Settings.GetICloudSyncStatusAsync();
    if (!guard) {
        co_return;
    }
    if (!status.Time) {
        SetCloudStatus({});
        co_return;
    }
    const QString when = QLocale().toString(status.Time->toLocalTime(), QLocale::ShortFormat);
    SetCloudStatus(CloudStatusOf(m_services.CloudSync->LastReport(), when, status.Succeeded));
}

void SettingsViewModel::OnCloudReported()
{
    if (!m_cloudSyncAvailable || !m_cloudSyncStored) {
        return;
    }
    const auto report = m_services.CloudSync->LastReport();
    if (report.Outcome == CloudSyncOutcome::None || report.Outcome == CloudSyncOutcome::NothingToDo) {
        // Nothing happened: the line keeps telling what last did.
        return;
    }
    const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const bool succeeded = report.Outcome == CloudSyncOutcome::Pushed || report.Outcome == CloudSyncOutcome::UpToDate ||
                           report.Outcome == CloudSyncOutcome::Imported || report.Outcome == CloudSyncOutcome::Merged;
    SetCloudStatus(CloudStatusOf(report, when, succeeded));
}

void SettingsViewModel::fileDialogFailed() { ShowFailure(Framework::Failures::Stated("fileDialog.failed")); }

QCoro::Task<> SettingsViewModel::ChooseCloudFolderAsync(QUrl folder)
{
    auto alive = Alive();
    if (!m_loaded || !m_cloudSyncAvailable) {
        co_return;
    }
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (path.isEmpty() || path == m_cloudFolder) {
        co_return;
    }
    const CloudRunMark pending(*this);
    auto held = co_await m_cloudRuns.LockAsync(alive.Token());
    if (!alive) {
        co_return;
    }
    m_services.CloudSync->SetFolder(path);
    m_cloudFolder = path;
    Q_EMIT cloudSyncChanged();
    if (m_cloudSyncStored) {
        // The new folder takes this device's data at once (merged with what
        // another device may have put there).
        ClearStatus();
        co_await SynchroniseAsync(alive);
    }
}

QCoro::Task<> SettingsViewModel::SetCloudSyncAsync(bool enabled)
{
    auto alive = Alive();
    if (!m_loaded || !m_cloudSyncAvailable) {
        Q_EMIT cloudSyncChanged();
        co_return;
    }
    // The switch follows the hand at once; the work waits its turn. A flip
    // withdraws an offer to join that was still open.
    m_cloudSyncEnabled = enabled && !m_cloudFolder.isEmpty();
    m_cloudJoinVisible = false;
    Q_EMIT cloudSyncChanged();
    if (enabled && m_cloudFolder.isEmpty()) {
        ShowStatus(Text("settings.cloudSyncFolderFirst"), Theme::Tone::Neutral);
        co_return;
    }
    const bool wasOn = m_cloudSyncStored;
    if (!enabled) {
        // Stored before anything waits, so leaving the page while an earlier
        // run still pushes never loses it.
        co_await m_services.Settings.SetICloudSyncEnabledAsync(false);
        m_cloudSyncStored = false;
    }
    const CloudRunMark pending(*this);
    auto held = co_await m_cloudRuns.LockAsync(alive.Token());
    if (!enabled) {
        // A device whose turning on never got stored (declined, still
        // asking) does not remove the copy other devices keep there.
        if (wasOn && !m_cloudSyncEnabled) {
            co_await TurnCloudSyncOffAsync(alive);
        }
        co_return;
    }
    if (!alive || enabled != m_cloudSyncEnabled || m_cloudSyncStored) {
        // Closed, flipped back meanwhile (the later run does what is wanted),
        // or on already.
        co_return;
    }
    ClearStatus();
    co_await TurnCloudSyncOnAsync(alive);
}

QCoro::Task<> SettingsViewModel::TurnCloudSyncOnAsync(Framework::Guard guard)
{
    auto& cloud = *m_services.CloudSync;
    // A copy this device has not applied holds another device's data: the
    // user chooses how to join it; nothing is stored until then.
    const bool foreign = co_await cloud.HasUnappliedCloudCopyAsync();
    if (!guard) {
        co_return;
    }
    if (foreign) {
        m_cloudJoinVisible = true;
        Q_EMIT cloudSyncChanged();
        ShowStatus(Text("settings.cloudSyncJoinPrompt"), Theme::Tone::Neutral);
        co_return;
    }
    co_await m_services.Settings.SetICloudSyncEnabledAsync(true);
    m_cloudSyncStored = true;
    co_await SynchroniseAsync(guard);
}

void SettingsViewModel::cancelCloudJoin()
{
    if (!m_cloudJoinVisible) {
        return;
    }
    m_cloudJoinVisible = false;
    m_cloudSyncEnabled = false;
    Q_EMIT cloudSyncChanged();
    ShowStatus(Text("settings.cloudSyncLeftOff"), Theme::Tone::Neutral);
}

QCoro::Task<> SettingsViewModel::JoinCloudAsync(int how)
{
    auto alive = Alive();
    if (!m_cloudJoinVisible || how < 0 || how > static_cast<int>(Core::Export::CloudJoin::ReplaceCloudCopy)) {
        co_return;
    }
    m_cloudJoinVisible = false;
    Q_EMIT cloudSyncChanged();
    const CloudRunMark pending(*this);
    auto held = co_await m_cloudRuns.LockAsync(alive.Token());
    if (!alive || !m_cloudSyncEnabled) {
        co_return;
    }
    ClearStatus();
    co_await m_services.Settings.SetICloudSyncEnabledAsync(true);
    m_cloudSyncStored = true;
    // Runs to its end even when the page goes: the outcome is recorded either way.
    const bool joined = co_await m_services.CloudSync->JoinAsync(static_cast<Core::Export::CloudJoin>(how));
    co_await RecordCloudOutcomeAsync(joined, alive);
}

QCoro::Task<> SettingsViewModel::SynchroniseAsync(Framework::Guard guard)
{
    // The push runs to its end even when the page goes: the outcome is
    // recorded either way.
    const bool pushed = co_await m_services.CloudSync->PushAsync(Core::Async::CancellationToken::None());
    co_await RecordCloudOutcomeAsync(pushed, guard);
}

QCoro::Task<> SettingsViewModel::RecordCloudOutcomeAsync(bool succeeded, Framework::Guard guard)
{
    co_await m_services.Settings.SetICloudSyncStatusAsync(QDateTime::currentDateTimeUtc(), succeeded);
    if (!guard) {
        co_return;
    }
    co_await RefreshCloudStatusAsync(guard);
}

QCoro::Task<> SettingsViewModel::TurnCloudSyncOffAsync(Framework::Guard guard)
{
    // Also after the page closed: the setting is off already, the copy goes.
    co_await m_services.CloudSync->ClearAsync(Core::Async::CancellationToken::None());
    if (guard) {
        // The record stays stored; only the line goes while sync is off.
        SetCloudStatus({});
    }
}

QCoro::Task<> SettingsViewModel::SetPassphraseAsync(QString passphrase)
{
    auto alive = Alive();
    if (!m_loaded || !m_cloudSyncAvailable) {
        co_return;
    }
    const CloudRunMark pending(*this);
    auto held = co_await m_cloudRuns.LockAsync(alive.Token());
    if (!alive) {
        co_return;
    }
    ClearStatus();
    co_await m_services.CloudSync->SetPassphraseAsync(std::move(passphrase));
    if (!alive) {
        co_return;
    }
    m_hasPassphrase = true;
    Q_EMIT passphraseSaved();
    ShowStatus(Text("settings.passphraseSaved"), Theme::Tone::Neutral);
}

SettingsViewModel::CloudRunMark::CloudRunMark(SettingsViewModel& page) : m_page(page)
{
    ++m_page.m_cloudRunsPending;
    Q_EMIT m_page.cloudSyncChanged();
}

SettingsViewModel::CloudRunMark::~CloudRunMark()
{
    --m_page.m_cloudRunsPending;
    Q_EMIT m_page.cloudSyncChanged();
}

void SettingsViewModel::SetCloudStatus(Framework::StatusView status)
{
    if (status != m_cloudStatus) {
        m_cloudStatus = std::move(status);
        Q_EMIT cloudSyncChanged();
    }
}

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

#include "app/pages/settings/CloudSyncViewModel.h"

#include "app/localization/AppStrings.h"

#include <QDateTime>
#include <QLocale>

namespace Tollgard::App::Pages {

using Localization::Text;
using Localization::PluralText;

CloudSyncViewModel::CloudSyncViewModel(CloudSyncPage page, Core::Settings::IAppSettingsStore& settings,
                                       Core::Sync::ICloudBackupSyncService* cloud, QObject* parent)
    : QObject(parent), m_page(std::move(page)), m_settings(settings), m_cloud(cloud)
{
    if (m_cloud) {
        connect(&m_cloud->Notifier(), &Core::Sync::CloudSyncNotifier::reported, this,
                &CloudSyncViewModel::OnCloudReported);
    }
}

QCoro::Task<> CloudSyncViewModel::LoadAsync(Framework::Guard guard)
{
    auto* cloud = m_cloud;
    if (!cloud || !cloud->IsSupported()) {
        co_return;
    }
    m_cloudSyncAvailable = true;
    Q_EMIT cloudSyncChanged();
    const bool enabled = co_await m_settings.GetICloudSyncEnabledAsync();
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

using Core::Sync::CloudSyncOutcome;

QStringList Quoted(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names) {
        quoted << Text("settings.cloudSyncQuotedName", {name});
    }
    return quoted;
}

// A copy that does not open though others do is damaged: the line says so
// (which file, and that it was left alone) beside what the run did.
Framework::StatusView WithDamaged(QString line, Theme::Tone tone, const Core::Sync::CloudSyncReport& report)
{
    if (!report.DamagedCopies.isEmpty()) {
        line += QLatin1Char(' ') +
                Text("settings.cloudSyncDamaged", {QLocale().createSeparatedList(Quoted(report.DamagedCopies))});
        tone = Theme::Tone::Warning;
    }
    return {line, tone};
}

// What the last run did, in words: the service's own report of this process
// where it has one, else what the stored record says.
Framework::StatusView CloudStatusOf(const Core::Sync::CloudSyncReport& report, const QString& when, bool succeeded)
{
    switch (report.Outcome) {
    case CloudSyncOutcome::Pushed:
        return WithDamaged(Text("settings.cloudSyncPushed", {when}), Theme::Tone::Success, report);
    case CloudSyncOutcome::UpToDate:
        return WithDamaged(Text("settings.cloudSyncUpToDate", {when}), Theme::Tone::Success, report);
    case CloudSyncOutcome::Imported:
    case CloudSyncOutcome::Merged: {
        QString text = report.Outcome == CloudSyncOutcome::Imported
                           ? Text("settings.cloudSyncImported",
                                  {when, PluralText("settings.cloudSyncImportedCount", report.FromOtherDevice),
                                   QVariant::fromValue(report.DeletedByOtherDevice)})
                           : Text("settings.cloudSyncMerged",
                                  {when, PluralText("settings.cloudSyncCameIn", report.FromOtherDevice),
                                   PluralText("settings.cloudSyncDeletedElsewhere", report.DeletedByOtherDevice),
                                   QVariant::fromValue(report.KeptTwice)});
        if (!report.KeptTwiceNames.isEmpty()) {
            text += QLatin1Char(' ') + Text("settings.cloudSyncKeptTwiceNames",
                                            {QLocale().createSeparatedList(Quoted(report.KeptTwiceNames))});
        }
        if (!report.NoIpAccountCopy.isEmpty()) {
            text += QLatin1Char(' ') + Text("settings.cloudSyncNoIpKeptTwice", {report.NoIpAccountCopy});
        }
        return WithDamaged(text, Theme::Tone::Success, report);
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
            "settings.cloudSyncFailedBecause", {when, Localization::AppStrings::Get(QString::fromLatin1(reason))}));
    }
    case CloudSyncOutcome::Failed: {
        // A store or the export failed: its words only behind the sentence.
        // Failed whatever the kind: the kinds' sentences speak of hosts, and
        // this is a folder on this device.
        QString reason = Text("settings.cloudSyncPushFailed");
        if (report.Failure) {
            Framework::Failure failed(*report.Failure);
            failed.Kind = Framework::Outcome::Failed;
            reason = Framework::Failures::Sentence(failed);
        }
        return Framework::Failures::Describe(
            Framework::Failures::Stated("settings.cloudSyncFailedBecause", {when, reason}));
    }
    case CloudSyncOutcome::None:
    case CloudSyncOutcome::NothingToDo:
        if (!report.DamagedCopies.isEmpty()) {
            return WithDamaged(Text("settings.cloudSyncSucceeded", {when}), Theme::Tone::Success, report);
        }
        break;
    }
    return succeeded ? Framework::StatusView{Text("settings.cloudSyncSucceeded", {when}), Theme::Tone::Success}
                     : Framework::Failures::Describe(Framework::Failures::Stated("settings.cloudSyncFailed", {when}));
}

} // namespace

QCoro::Task<> CloudSyncViewModel::RefreshCloudStatusAsync(Framework::Guard guard)
{
    const auto status = co_await m_settings.GetICloudSyncStatusAsync();
    if (!guard) {
        co_return;
    }
    if (!status.Time) {
        SetCloudStatus({});
        co_return;
    }
    const QString when = QLocale().toString(status.Time->toLocalTime(), QLocale::ShortFormat);
    SetCloudStatus(CloudStatusOf(m_cloud->LastReport(), when, status.Succeeded));
}

void CloudSyncViewModel::OnCloudReported()
{
    if (!m_cloudSyncAvailable || !m_cloudSyncStored) {
        return;
    }
    const auto report = m_cloud->LastReport();
    if ((report.Outcome == CloudSyncOutcome::None || report.Outcome == CloudSyncOutcome::NothingToDo) &&
        report.DamagedCopies.isEmpty()) {
        // Nothing happened: the line keeps telling what last did.
        return;
    }
    const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const bool succeeded = report.Outcome == CloudSyncOutcome::Pushed || report.Outcome == CloudSyncOutcome::UpToDate ||
                           report.Outcome == CloudSyncOutcome::Imported || report.Outcome == CloudSyncOutcome::Merged;
    SetCloudStatus(CloudStatusOf(report, when, succeeded));
}

QCoro::Task<> CloudSyncViewModel::ChooseCloudFolderAsync(QUrl folder)
{
    auto alive = Alive();
    if (!m_page.Loaded() || !m_cloudSyncAvailable) {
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
    m_cloud->SetFolder(path);
    m_cloudFolder = path;
    Q_EMIT cloudSyncChanged();
    if (m_cloudSyncStored) {
        // The new folder takes this device's data at once (merged with what
        // another device may have put there).
        ClearStatus();
        co_await SynchroniseAsync(alive);
    }
}

QCoro::Task<> CloudSyncViewModel::SetCloudSyncAsync(bool enabled)
{
    auto alive = Alive();
    if (!m_page.Loaded() || !m_cloudSyncAvailable) {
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
        co_await m_settings.SetICloudSyncEnabledAsync(false);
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

QCoro::Task<> CloudSyncViewModel::TurnCloudSyncOnAsync(Framework::Guard guard)
{
    auto& cloud = *m_cloud;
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
    co_await m_settings.SetICloudSyncEnabledAsync(true);
    m_cloudSyncStored = true;
    co_await SynchroniseAsync(guard);
}

void CloudSyncViewModel::cancelCloudJoin()
{
    if (!m_cloudJoinVisible) {
        return;
    }
    m_cloudJoinVisible = false;
    m_cloudSyncEnabled = false;
    Q_EMIT cloudSyncChanged();
    ShowStatus(Text("settings.cloudSyncLeftOff"), Theme::Tone::Neutral);
}

QCoro::Task<> CloudSyncViewModel::JoinCloudAsync(int how)
{
    auto alive = Alive();
    if (!m_cloudJoinVisible || how < 0 || how > static_cast<int>(Core::Sync::CloudJoin::ReplaceCloudCopy)) {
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
    co_await m_settings.SetICloudSyncEnabledAsync(true);
    m_cloudSyncStored = true;
    // Runs to its end even when the page goes: the outcome is recorded either way.
    const bool joined = co_await m_cloud->JoinAsync(static_cast<Core::Sync::CloudJoin>(how));
    co_await RecordCloudOutcomeAsync(joined, alive);
}

QCoro::Task<> CloudSyncViewModel::SynchroniseAsync(Framework::Guard guard)
{
    // The push runs to its end even when the page goes: the outcome is
    // recorded either way.
    const bool pushed = co_await m_cloud->PushAsync(Core::Async::CancellationToken::None());
    co_await RecordCloudOutcomeAsync(pushed, guard);
}

QCoro::Task<> CloudSyncViewModel::RecordCloudOutcomeAsync(bool succeeded, Framework::Guard guard)
{
    co_await m_settings.SetICloudSyncStatusAsync(QDateTime::currentDateTimeUtc(), succeeded);
    if (!guard) {
        co_return;
    }
    co_await RefreshCloudStatusAsync(guard);
}

QCoro::Task<> CloudSyncViewModel::TurnCloudSyncOffAsync(Framework::Guard guard)
{
    // Also after the page closed: the setting is off already, the copy goes.
    co_await m_cloud->ClearAsync(Core::Async::CancellationToken::None());
    if (guard) {
        // The record stays stored; only the line goes while sync is off.
        SetCloudStatus({});
    }
}

QCoro::Task<> CloudSyncViewModel::SetPassphraseAsync(QString passphrase)
{
    auto alive = Alive();
    if (!m_page.Loaded() || !m_cloudSyncAvailable) {
        co_return;
    }
    const CloudRunMark pending(*this);
    auto held = co_await m_cloudRuns.LockAsync(alive.Token());
    if (!alive) {
        co_return;
    }
    ClearStatus();
    co_await m_cloud->SetPassphraseAsync(std::move(passphrase));
    if (!alive) {
        co_return;
    }
    m_hasPassphrase = true;
    Q_EMIT passphraseSaved();
    ShowStatus(Text("settings.passphraseSaved"), Theme::Tone::Neutral);
}

CloudSyncViewModel::CloudRunMark::CloudRunMark(CloudSyncViewModel& section) : m_section(section)
{
    ++m_section.m_cloudRunsPending;
    Q_EMIT m_section.cloudSyncChanged();
}

CloudSyncViewModel::CloudRunMark::~CloudRunMark()
{
    --m_section.m_cloudRunsPending;
    Q_EMIT m_section.cloudSyncChanged();
}

void CloudSyncViewModel::SetCloudStatus(Framework::StatusView status)
{
    if (status != m_cloudStatus) {
        m_cloudStatus = std::move(status);
        Q_EMIT cloudSyncChanged();
    }
}

} // namespace Tollgard::App::Pages

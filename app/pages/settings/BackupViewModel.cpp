#include "app/pages/settings/BackupViewModel.h"

#include "app/localization/AppStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>

namespace Tollgard::App::Pages {

using Localization::Text;
using Theme::Tone;

namespace {

bool IsCancellation(const std::exception_ptr& error)
{
    return Framework::Failures::FromException(error).Kind == Framework::Outcome::Cancelled;
}

} // namespace

QString BackupViewModel::ExportFileName(const QDateTime& localTime)
{
    // Invariant digits and no separator a file system refuses (no ':' or '/'),
    // whatever the language: the name sorts by time everywhere.
    return QStringLiteral("tollgard-backup-") +
           QLocale::c().toString(localTime, QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".tollgard.enc");
}

BackupViewModel::BackupViewModel(Core::Export::IBackupService& backup,
                                 Core::Credentials::ICredentialMigrationService& migration,
                                 Framework::DialogService& dialogs, std::optional<QByteArray> pendingFile)
    : m_backup(backup), m_migration(migration), m_dialogs(dialogs), m_pendingFile(std::move(pendingFile))
{
    SetTitle(Text("backup.title"));
}

void BackupViewModel::SetPassword(const QString& password)
{
    if (password != m_password) {
        m_password = password;
        Q_EMIT passwordChanged();
    }
}

void BackupViewModel::OnAppearing()
{
    if (m_pendingFile && StatusText().isEmpty()) {
        ShowStatus(Text("backup.pendingFile"), Tone::Neutral);
    }
}

QCoro::Task<> BackupViewModel::ExportAsync()
{
    auto alive = Alive();
    if (m_exporting) {
        co_return;
    }
    // This run's password: later edits of the field do not change it.
    const QString password = m_password;
    ClearStatus();
    if (password.size() < MinimumExportPasswordLength) {
        ShowFailure(Framework::Failures::Invalid(Text("backup.passwordTooShort", {MinimumExportPasswordLength})));
        co_return;
    }
    SetExporting(true);
    const auto done = qScopeGuard([this] { SetExporting(false); });
    ShowStatus(Text("backup.exporting"), Tone::Neutral);

    QByteArray data;
    try {
        data = co_await m_backup.ExportAsync(password, alive.Token());
    } catch (...) {
        if (alive) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("backup.exportAction")));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    m_suggestedFileName = ExportFileName(QDateTime::currentDateTime());
    const auto target = co_await AskForFileAsync(FileRequest::Save, alive);
    if (!alive) {
        co_return;
    }
    if (!target) {
        // Nothing was written anywhere: the backup existed only in memory.
        ShowStatus(Text("backup.exportNotSaved"), Tone::Neutral);
        co_return;
    }
    // Written beside the target and renamed over it once complete, so a
    // failed write never leaves half a backup under the chosen name.
    QSaveFile file(target->toLocalFile());
    if (!target->isLocalFile() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit()) {
        const QString reason = target->isLocalFile() ? file.errorString() : target->toString();
        ShowFailure(Framework::Failures::FromKind(Framework::Outcome::Failed, reason, Text("backup.exportAction")));
        co_return;
    }
    ShowStatus(Text("backup.exportFinished", {QFileInfo(target->toLocalFile()).fileName()}), Tone::Success);
}

QCoro::Task<> BackupViewModel::ImportAsync()
{
    auto alive = Alive();
    if (m_importing) {
        co_return;
    }
    const QString password = m_password;
    ClearStatus();
    if (password.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid(Text("backup.passwordMissing")));
        co_return;
    }
    // Nothing else may start an import until this one ends.
    SetImporting(true);
    const auto done = qScopeGuard([this] { SetImporting(false); });

    QByteArray data;
    if (m_pendingFile) {
        data = *m_pendingFile;
    } else {
        const auto file = co_await AskForFileAsync(FileRequest::Open, alive);
        if (!alive || !file) {
            co_return;
        }
        auto read = ReadChosenFile(*file);
        if (!read) {
            co_return;
        }
        data = std::move(*read);
    }
    if (data.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid(Text("backup.emptyFile")));
        co_return;
    }
    const bool confirmed =
        co_await m_dialogs.ConfirmAsync(Text("backup.confirmTitle"), Text("backup.confirmMessage"),
                                        Text("backup.confirmAccept"), Text("common.cancel"), true, alive.Token());
    if (!alive || !confirmed) {
        co_return;
    }
    ShowStatus(Text("backup.importing"), Tone::Neutral);

    Core::Export::BackupImportResult result;
    try {
        result = co_await m_backup.ImportAsync(data, password, alive.Token());
    } catch (...) {
        if (alive && !IsCancellation(std::current_exception())) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("backup.importAction")));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (!result.Success) {
        // The service's own fixed text: nothing was changed.
        ShowFailure(Framework::Failures::Stated(result.ErrorMessage.value_or(Text("backup.importRejected"))));
        co_return;
    }
    // The data are replaced from here on: the file must not be offered again
    // whatever the migration does.
    ClearPendingFile();
    try {
        co_await m_migration.MigrateAsync();
    } catch (...) {
        if (alive) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("backup.migrationAction")));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    ShowStatus(Text("backup.importFinished"), Tone::Success);
}

std::optional<QByteArray> BackupViewModel::ReadChosenFile(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    QFile file(path);
    const QFileInfo info(path);
    if (info.exists() && info.size() > MaximumFileBytes) {
        ShowFailure(Framework::Failures::Invalid(Text("backup.fileTooLarge", {MaximumFileBytes / (1024 * 1024)})));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ShowFailure(
            Framework::Failures::FromKind(Framework::Outcome::Failed, file.errorString(), Text("backup.importAction")));
        return std::nullopt;
    }
    // One byte past the cap tells a file that grew (or a device that reports
    // no size) from one that fits.
    QByteArray data = file.read(MaximumFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        ShowFailure(
            Framework::Failures::FromKind(Framework::Outcome::Failed, file.errorString(), Text("backup.importAction")));
        return std::nullopt;
    }
    if (data.size() > MaximumFileBytes) {
        ShowFailure(Framework::Failures::Invalid(Text("backup.fileTooLarge", {MaximumFileBytes / (1024 * 1024)})));
        return std::nullopt;
    }
    return data;
}

QCoro::Task<std::optional<QUrl>> BackupViewModel::AskForFileAsync(FileRequest kind, Framework::Guard guard)
{
    auto answer = std::make_shared<FileAnswer>();
    m_fileAnswer = answer;
    m_fileRequest = kind;
    Q_EMIT fileRequestChanged();
    const int code = co_await answer->Answered.WaitAsync(guard.Token());
    if (!guard) {
        co_return std::nullopt;
    }
    if (m_fileAnswer == answer) {
        m_fileAnswer.reset();
        m_fileRequest = FileRequest::None;
        Q_EMIT fileRequestChanged();
    }
    if (code != 1 || answer->File.isEmpty()) {
        co_return std::nullopt;
    }
    co_return answer->File;
}

void BackupViewModel::fileChosen(const QUrl& file)
{
    if (auto answer = m_fileAnswer) {
        answer->File = file;
        answer->Answered.Fire(1);
    }
}

void BackupViewModel::fileDialogClosed()
{
    if (auto answer = m_fileAnswer) {
        answer->Answered.Fire(0);
    }
}

void BackupViewModel::SetExporting(bool exporting)
{
    if (exporting != m_exporting) {
        m_exporting = exporting;
        Q_EMIT exportingChanged();
    }
}

void BackupViewModel::SetImporting(bool importing)
{
    if (importing != m_importing) {
        m_importing = importing;
        Q_EMIT importingChanged();
    }
}

void BackupViewModel::ClearPendingFile()
{
    if (m_pendingFile) {
        m_pendingFile.reset();
        Q_EMIT hasPendingFileChanged();
    }
}

} // namespace Tollgard::App::Pages

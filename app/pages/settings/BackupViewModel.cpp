#include "app/pages/settings/BackupViewModel.h"

#include "app/localization/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace Tollgard::App::Pages {

using Localization::Text;
using Theme::Tone;

namespace {

bool IsCancellation(const std::exception_ptr& error)
{
    return Framework::Failures::FromException(error).Kind == Framework::Outcome::Cancelled;
}

// Where the save dialog starts: the documents folder, or home without one.
QString ExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The field as a sentence part of the user's language, article and all.
QString FieldText(Core::Backup::BackupProblem::Field field)
{
    using Field = Core::Backup::BackupProblem::Field;
    switch (field) {
    case Field::Version:
        return Text("backup.field.version");
    case Field::Name:
        return Text("backup.field.name");
    case Field::Kind:
        return Text("backup.field.kind");
    case Field::Address:
        return Text("backup.field.address");
    case Field::UserName:
        return Text("backup.field.userName");
    case Field::ApiToken:
        return Text("backup.field.apiToken");
    case Field::Password:
        return Text("backup.field.password");
    case Field::SignInMethod:
        return Text("backup.field.signInMethod");
    case Field::RefreshInterval:
        return Text("backup.field.refreshInterval");
    case Field::MacAddress:
        return Text("backup.field.macAddress");
    case Field::BroadcastAddress:
        return Text("backup.field.broadcastAddress");
    case Field::Port:
        return Text("backup.field.port");
    case Field::HostName:
        break;
    }
    return Text("backup.field.hostName");
}

// Which record and field a refused backup holds that no editor would have
// stored.
Core::UserText RefusalStatement(const Core::Backup::BackupProblem& problem)
{
    using Problem = Core::Backup::BackupProblem;
    const QString field = FieldText(problem.Where);
    const bool noIp = problem.Kind == Problem::Record::NoIpAccount;
    switch (problem.Why) {
    case Problem::Reason::ControlCharacter:
        return noIp ? Core::UserText::Of("backup.refused.controlCharacterNoIp", {field})
                    : Core::UserText::Of("backup.refused.controlCharacter", {field, problem.Name});
    case Problem::Reason::NotAccepted:
        return noIp ? Core::UserText::Of("backup.refused.notAcceptedNoIp", {field})
                    : Core::UserText::Of("backup.refused.notAccepted", {field, problem.Name});
    case Problem::Reason::Version:
        break;
    }
    return Core::UserText::Of("backup.refused.version", {problem.Name});
}

} // namespace

QString BackupViewModel::ExportFileName(const QDateTime& localTime)
{
    // Invariant digits and no separator a file system refuses (no ':' or '/'),
    // whatever the language: the name sorts by time everywhere.
    return QStringLiteral("tollgard-backup-") +
           QLocale::c().toString(localTime, QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".tollgard.enc");
}

BackupViewModel::BackupViewModel(Core::Backup::IBackupService& backup,
                                 Core::Credentials::ICredentialMigrationService& migration,
                                 Framework::DialogService& dialogs, std::optional<QByteArray> pendingFile)
    : m_backup(backup), m_migration(migration), m_dialogs(dialogs), m_pendingFile(std::move(pendingFile)), m_files(this)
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
        SetStatusOfExport(false);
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
    // Its outcome shows in the export's card, beside what it was about.
    SetStatusOfExport(true);
    if (password.size() < MinimumExportPasswordLength) {
        ShowFailure(Framework::Failures::Invalid("backup.passwordTooShort", {MinimumExportPasswordLength}));
        co_return;
    }
    SetExporting(true);
    Framework::ResetOnExit done{alive, [this] { SetExporting(false); }};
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
    const QString suggested = QDir(ExportFolder()).filePath(ExportFileName(QDateTime::currentDateTime()));
    const auto saved = co_await m_files.SaveAsync(suggested, data, m_dialogs, alive.Token());
    if (!alive) {
        co_return;
    }
    using Framework::FileRequest;
    switch (saved.Result) {
    case FileRequest::SaveOutcome::Saved:
        ShowStatus(Text("backup.exportFinished", {QFileInfo(saved.Path).fileName()}), Tone::Success);
        break;
    case FileRequest::SaveOutcome::NotChosen:
    case FileRequest::SaveOutcome::KeptExisting:
        // Nothing was written anywhere: the backup existed only in memory.
        ShowStatus(Text("backup.exportNotSaved"), Tone::Neutral);
        break;
    case FileRequest::SaveOutcome::DialogFailed:
        ShowFailure(
            Framework::Failures::Stated("failure.sentence", {Text("backup.exportAction"), Text("fileDialog.failed")}));
        break;
    case FileRequest::SaveOutcome::WriteFailed:
        ShowFailure(
            Framework::Failures::FromKind(Framework::Outcome::Failed, saved.Error, Text("backup.exportAction")));
        break;
    case FileRequest::SaveOutcome::Canceled:
        break;
    }
}

QCoro::Task<> BackupViewModel::ImportAsync()
{
    auto alive = Alive();
    if (m_importing) {
        co_return;
    }
    const QString password = m_password;
    ClearStatus();
    SetStatusOfExport(false);
    if (password.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("backup.passwordMissing"));
        co_return;
    }
    // Nothing else may start an import until this one ends.
    SetImporting(true);
    Framework::ResetOnExit done{alive, [this] { SetImporting(false); }};

    QByteArray data;
    if (m_pendingFile) {
        data = *m_pendingFile;
    } else {
        // Where exports go is where the open dialog starts.
        const QString folder = ExportFolder();
        const auto answer = co_await m_files.AskAsync(Framework::FileRequest::Kind::Open, folder, alive.Token());
        if (!alive) {
            co_return;
        }
        if (answer.Result == Framework::FileRequest::Outcome::Failed) {
            ShowFailure(Framework::Failures::Stated("failure.sentence",
                                                    {Text("backup.importAction"), Text("fileDialog.failed")}));
            co_return;
        }
        if (answer.Result != Framework::FileRequest::Outcome::Chosen) {
            ShowStatus(Text("backup.importCanceled"), Tone::Neutral);
            co_return;
        }
        auto read = ReadChosenFile(answer.File);
        if (!read) {
            co_return;
        }
        data = std::move(*read);
    }
    if (data.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("backup.emptyFile"));
        co_return;
    }
    const bool confirmed =
        co_await m_dialogs.ConfirmAsync(Text("backup.confirmTitle"), Text("backup.confirmMessage"),
                                        Text("backup.confirmAccept"), Text("common.cancel"), true, alive.Token());
    if (!alive) {
        co_return;
    }
    if (!confirmed) {
        ShowStatus(Text("backup.importCanceled"), Tone::Neutral);
        co_return;
    }
    ShowStatus(Text("backup.importing"), Tone::Neutral);

    Core::Backup::BackupImportResult result;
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
    if (!result.Outcome) {
        // Nothing was changed; the refusal has a sentence of its own.
        Framework::Failure refused(result.Outcome.error());
        const char* reason = result.Refusal == Core::Backup::BackupRefusal::NotDecrypted ? "backup.importNotDecrypted"
                             : result.Refusal == Core::Backup::BackupRefusal::Unreadable ? "backup.importUnreadable"
                                                                                         : "backup.importRejected";
        refused.Statement =
            result.Problem ? RefusalStatement(*result.Problem) : Core::UserText{QString::fromLatin1(reason), {}};
        ShowFailure(refused);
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
        ShowFailure(Framework::Failures::Invalid("backup.fileTooLarge", {MaximumFileBytes / (1024 * 1024)}));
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
        ShowFailure(Framework::Failures::Invalid("backup.fileTooLarge", {MaximumFileBytes / (1024 * 1024)}));
        return std::nullopt;
    }
    return data;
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

void BackupViewModel::SetStatusOfExport(bool ofExport)
{
    if (ofExport != m_statusOfExport) {
        m_statusOfExport = ofExport;
        Q_EMIT statusOfExportChanged();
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

#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/FileRequest.h"
#include "app/framework/PageViewModel.h"
#include "core/credentials/ICredentialMigrationService.h"
#include "core/backup/IBackupService.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace Tollgard::App::Pages {

// Exports the device's data into one password-encrypted backup file and
// imports such a file, which replaces that data. The page asks the window for
// a file through fileRequest (its file dialogs answer it), so each flow stays
// one coroutine and tests answer in the dialogs' place.
class BackupViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings pages")
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool exporting READ Exporting NOTIFY exportingChanged)
    Q_PROPERTY(bool importing READ Importing NOTIFY importingChanged)
    Q_PROPERTY(bool hasPendingFile READ HasPendingFile NOTIFY hasPendingFileChanged)
    // Whether the status line tells of an export (shown in the export's card)
    // or of an import (in the import's).
    Q_PROPERTY(bool statusOfExport READ StatusOfExport NOTIFY statusOfExportChanged)
    Q_PROPERTY(Tollgard::App::Framework::FileRequest* fileRequest READ Files CONSTANT)
    Q_PROPERTY(int minimumPasswordLength READ MinimumPasswordLength CONSTANT)

public:
    // The shortest password an export takes (an import takes any non-empty
    // one: it must open files made before this rule).
    static constexpr int MinimumExportPasswordLength = 8;
    // Backups are a few KiB; anything past this is not one and is refused
    // before it is read into memory.
    static constexpr qint64 MaximumFileBytes = 4 * 1024 * 1024;

    // Text pieces of the export file's name, around the local time stamp.
    static QString ExportFileName(const QDateTime& localTime);

    // pendingFile: the content of a backup handed to the application from
    // outside; while set, every import uses it instead of asking for a file.
    BackupViewModel(Core::Backup::IBackupService& backup, Core::Credentials::ICredentialMigrationService& migration,
                    Framework::DialogService& dialogs, std::optional<QByteArray> pendingFile = std::nullopt);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/settings/BackupPage.qml")); }

    QString Password() const { return m_password; }
    void SetPassword(const QString& password);
    bool Exporting() const { return m_exporting; }
    bool Importing() const { return m_importing; }
    bool HasPendingFile() const { return m_pendingFile.has_value(); }
    bool StatusOfExport() const { return m_statusOfExport; }
    Framework::FileRequest* Files() { return &m_files; }
    int MinimumPasswordLength() const { return MinimumExportPasswordLength; }

    QCoro::Task<> ExportAsync();
    QCoro::Task<> ImportAsync();

    Q_INVOKABLE void exportBackup() { Run(ExportAsync()); }
    Q_INVOKABLE void importBackup() { Run(ImportAsync()); }

Q_SIGNALS:
    void passwordChanged();
    void exportingChanged();
    void importingChanged();
    void hasPendingFileChanged();
    void statusOfExportChanged();

protected:
    void OnAppearing() override;

private:
    // The chosen file's content, or a shown failure and none.
    std::optional<QByteArray> ReadChosenFile(const QUrl& file);
    void SetExporting(bool exporting);
    void SetImporting(bool importing);
    void ClearPendingFile();
    void SetStatusOfExport(bool ofExport);

    Core::Backup::IBackupService& m_backup;
    Core::Credentials::ICredentialMigrationService& m_migration;
    Framework::DialogService& m_dialogs;
    std::optional<QByteArray> m_pendingFile;
    QString m_password;
    bool m_exporting = false;
    bool m_importing = false;
    bool m_statusOfExport = false;
    Framework::FileRequest m_files;
};

} // namespace Tollgard::App::Pages

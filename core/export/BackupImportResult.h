#pragma once

#include <QString>

#include <optional>

namespace Tollgard::Core::Export {

// The outcome of importing a backup.
struct BackupImportResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;

    static BackupImportResult Ok() { return BackupImportResult{true, std::nullopt}; }
    static BackupImportResult Fail(const QString& message) { return BackupImportResult{false, message}; }

    bool operator==(const BackupImportResult&) const = default;
};

} // namespace Tollgard::Core::Export

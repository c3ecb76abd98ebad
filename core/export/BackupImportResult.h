#pragma once

#include "core/common/FailureKind.h"
#include "core/export/BackupProblem.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Export {

// Why a backup was not imported, as a value for the page to word (and for
// the cloud synchronisation to tell a wrong passphrase by).
enum class BackupRefusal : std::int32_t {
    None = 0,
    // The password is wrong, or the file is damaged or incomplete.
    NotDecrypted = 1,
    // Decrypted, but not a backup this application can read.
    Unreadable = 2,
};

// The outcome of importing a backup. ErrorMessage is the English text for
// the log.
struct BackupImportResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    BackupRefusal Refusal = BackupRefusal::None;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // The record and field that no editor would have stored, when that is
    // why (Refusal is then Unreadable).
    std::optional<BackupProblem> Problem;

    static BackupImportResult Ok()
    {
        return BackupImportResult{true, std::nullopt, BackupRefusal::None, FailureKind::None};
    }
    // What the user gave (a file, a password) cannot be imported.
    static BackupImportResult Fail(const QString& message, BackupRefusal refusal)
    {
        return BackupImportResult{false, message, refusal, FailureKind::InvalidInput};
    }

    // A record no editor would have made.
    static BackupImportResult Fail(const QString& message, const BackupProblem& problem)
    {
        BackupImportResult result = Fail(message, BackupRefusal::Unreadable);
        result.Problem = problem;
        return result;
    }

    bool operator==(const BackupImportResult&) const = default;
};

} // namespace Tollgard::Core::Export

#pragma once

#include "core/common/Result.h"
#include "core/backup/BackupProblem.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Backup {

// Why a backup was not imported, as a value for the page to word.
enum class BackupRefusal : std::int32_t {
    None = 0,
    // The password is wrong, or the file is damaged or incomplete.
    NotDecrypted = 1,
    // Decrypted, but not a backup this application can read.
    Unreadable = 2,
};

// The outcome of importing a backup: the failure, made where the import was
// refused (what the user gave cannot be imported, the English text for the
// log), and beside it what the page words the refusal by. The sentence
// names a record's field in the user's language, which core has no words
// for, so the refusal travels as a value and not as the failure's statement.
struct BackupImportResult {
    Result<> Outcome;
    // None exactly when Outcome holds no failure.
    BackupRefusal Refusal = BackupRefusal::None;
    // The record and field that no editor would have stored, when that is
    // why (Refusal is then Unreadable).
    std::optional<BackupProblem> Problem;

    static BackupImportResult Ok() { return {}; }
    // What the user gave (a file, a password) cannot be imported.
    static BackupImportResult Refused(const QString& message, BackupRefusal refusal)
    {
        return {Fail(Failure(FailureKind::InvalidInput, message)), refusal, std::nullopt};
    }
    // A record no editor would have made.
    static BackupImportResult Refused(const QString& message, const BackupProblem& problem)
    {
        return {Fail(Failure(FailureKind::InvalidInput, message)), BackupRefusal::Unreadable, problem};
    }

    bool operator==(const BackupImportResult&) const = default;
};

} // namespace Tollgard::Core::Backup

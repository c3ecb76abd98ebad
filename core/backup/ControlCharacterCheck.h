#pragma once

#include "core/backup/BackupPayload.h"
#include "core/backup/BackupProblem.h"

#include <QString>

#include <optional>

namespace Tollgard::Core::Backup {

// The versions of the backup content this build reads: every one up to the
// one it writes.
inline constexpr std::int32_t OldestReadVersion = 1;
inline constexpr std::int32_t NewestReadVersion = 3;

// The first record of a backup's content (a file or the cloud copy) that an
// editor of this application could not have made, and its field, by the
// editors' own rules: a version this build does not read; then, list by
// list, an endpoint of an unknown kind or sign-in method, or with a refresh
// interval outside the detail page's range; a control
// character in a name or in a value that reaches a header, a form, an XML
// body, a command line or a path (an identity's password only as a NUL,
// which would cut it short); a Wake-on-LAN target whose MAC or broadcast
// address is none, or whose port is out of range; a No-IP account the No-IP
// page would not save. Nothing when every record could have been made
// here. Such content is refused whole, before any store is touched.
std::optional<BackupProblem> RecordProblemIn(const BackupPayload& payload);

// Why a backup file was not imported, and why a cloud copy was not merged,
// in English for the log and the result's message; the page words the same
// from the problem itself.
QString ImportRefused(const BackupProblem& problem);
QString CloudRefused(const BackupProblem& problem);

} // namespace Tollgard::Core::Backup

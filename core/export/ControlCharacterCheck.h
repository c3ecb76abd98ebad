#pragma once

#include "core/export/BackupPayload.h"

#include <QString>

#include <optional>

namespace Tollgard::Core::Export {

// The first value in the content of a backup (a file or the cloud copy)
// that would reach a header, a command line or a path and holds a control
// character, named for the user ("the user name of \"nas\""); nothing when
// every such value is clean. Such content is refused whole, before any
// store is touched.
std::optional<QString> ControlCharacterIn(const BackupPayload& payload);

// Why a backup file was not imported, and why a cloud copy was not merged.
QString ImportRefusedForControlCharacter(const QString& where);
QString CloudRefusedForControlCharacter(const QString& where);

} // namespace Tollgard::Core::Export

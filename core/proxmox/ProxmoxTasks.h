#pragma once

#include "core/proxmox/ProxmoxWireRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

enum class BackupTaskState : int32_t {
    Running = 0, // no status yet
    Ok = 1,      // the status is exactly the task-success word
    Failed = 2,  // any other status, the empty one included
};

// One task of a node's task history: a backup run or any other task.
struct BackupTaskSummary {
    QString Id; // the UPID, unchanged
    std::optional<QString> Target;
    std::optional<QString> Type;
    std::optional<QString> User;
    BackupTaskState State = BackupTaskState::Running;
    QDateTime StartedAt;
    std::optional<QDateTime> EndedAt;

    bool operator==(const BackupTaskSummary&) const = default;
};

// The range of task times the system represents: years 1 to 9999, UTC.
inline constexpr int64_t MinUnixSeconds = -62135596800; // 0001-01-01T00:00:00Z
inline constexpr int64_t MaxUnixSeconds = 253402300799; // 9999-12-31T23:59:59Z

constexpr bool IsRepresentableUnixSeconds(int64_t seconds)
{
    return seconds >= MinUnixSeconds && seconds <= MaxUnixSeconds;
}

// Seconds since 1970-01-01T00:00:00Z as a UTC time; throws FormatError
// outside the representable range.
QDateTime UnixSecondsToUtc(int64_t seconds);

// Every entry of the task list in reply order. Where an entry lacks its
// object, type or user (or has it empty), the field is taken from the UPID:
// fields 6, 5 and 7 of a Proxmox VE UPID; fields 7, 6 and 8 of the Backup
// Server's, which has ten fields and escapes its object as systemd does.
// Throws FormatError for a time outside the representable range (the reader
// refuses such replies already).
QList<BackupTaskSummary> MapBackupTasks(const ProxmoxTasksResponse& response);

// Where a task stands: running, or ended with the exit status the server
// gave it (absent when a stopped task names none).
struct ProxmoxTaskStatus {
    bool Running = true;
    std::optional<QString> ExitStatus;

    bool operator==(const ProxmoxTaskStatus&) const = default;
};

// A reply without data, or whose status is not "stopped", is a running task.
ProxmoxTaskStatus MapTaskStatus(const ProxmoxTaskStatusResponse& response);

// The lines of a task log joined with line feeds; a line without text is empty.
QString JoinTaskLog(const ProxmoxTaskLogResponse& response);

} // namespace Tollgard::Core::Proxmox

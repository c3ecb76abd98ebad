#include "core/proxmox/ProxmoxTasks.h"

#include "core/common/Errors.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QStringList>

namespace Tollgard::Core::Proxmox {

namespace {

// Field positions of the object, type and user in the two UPID layouts.
struct UpidLayout {
    qsizetype Type;
    qsizetype Target;
    qsizetype User;
    bool EscapedTarget;
};

// Proxmox VE:     UPID:node:pid:pstart:starttime:type:id:user:
// Backup Server:  UPID:node:pid:pstart:taskid:starttime:type:id:authid:
// Neither server puts a colon into the fields themselves (the Backup Server
// escapes its object id), so the field count tells the layouts apart.
constexpr UpidLayout PveLayout{5, 6, 7, false};
constexpr UpidLayout PbsLayout{6, 7, 8, true};
constexpr qsizetype PbsUpidFieldCount = 10;

std::optional<QString> FromUpid(qsizetype index, const QStringList& fields)
{
    if (index < fields.size() && !fields.at(index).isEmpty()) {
        return fields.at(index);
    }
    return std::nullopt;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The Backup Server writes the object of a task with systemd's unit escaping:
// '/' becomes '-' and other special bytes \xNN. Undone here; text that is not
// escaped that way is kept as it stands.
QString UnescapeUnitText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '-') {
            out += '/';
            continue;
        }
        if (c == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            const int high = HexValue(bytes.at(i + 2));
            const int low = HexValue(bytes.at(i + 3));
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return QString::fromUtf8(out);
}

std::optional<QString> PresentOrNothing(const std::optional<QString>& text)
{
    if (text && !text->isEmpty()) {
        return text;
    }
    return std::nullopt;
}

BackupTaskSummary MapTask(const ProxmoxTaskRaw& task)
{
    const QStringList fields = task.Upid.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const UpidLayout& layout = fields.size() >= PbsUpidFieldCount ? PbsLayout : PveLayout;

    BackupTaskSummary summary;
    summary.Id = task.Upid;
    summary.Target = PresentOrNothing(task.Id);
    if (!summary.Target) {
        summary.Target = FromUpid(layout.Target, fields);
        if (summary.Target && layout.EscapedTarget) {
            summary.Target = UnescapeUnitText(*summary.Target);
        }
    }
    summary.Type = PresentOrNothing(task.Type);
    if (!summary.Type) {
        summary.Type = FromUpid(layout.Type, fields);
    }
    summary.User = PresentOrNothing(task.User);
    if (!summary.User) {
        summary.User = FromUpid(layout.User, fields);
    }
    if (!task.Status) {
        summary.State = BackupTaskState::Running;
    } else if (*task.Status == TaskSuccessWord) {
        summary.State = BackupTaskState::Ok;
    } else {
        summary.State = BackupTaskState::Failed;
    }
    summary.StartedAt = UnixSecondsToUtc(task.StartTime);
    if (task.EndTime) {
        summary.EndedAt = UnixSecondsToUtc(*task.EndTime);
    }
    return summary;
}

} // namespace

QDateTime UnixSecondsToUtc(int64_t seconds)
{
    if (!IsRepresentableUnixSeconds(seconds)) {
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The task time %1 lies outside the years 1 to 9999.").arg(seconds),
                          UserText::Reason("proxmox.reply.taskTimeOutOfRange", {QString::number(seconds)}));
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QList<BackupTaskSummary> MapBackupTasks(const ProxmoxTasksResponse& response)
{
    QList<BackupTaskSummary> summaries;
    if (!response.Data) {
        return summaries;
    }
    summaries.reserve(response.Data->size());
    for (const ProxmoxTaskRaw& task : *response.Data) {
        summaries.append(MapTask(task));
    }
    return summaries;
}

ProxmoxTaskStatus MapTaskStatus(const ProxmoxTaskStatusResponse& response)
{
    if (!response.Data || response.Data->Status != TaskStoppedWord) {
        return {};
    }
    return {false, response.Data->ExitStatus};
}

QString JoinTaskLog(const ProxmoxTaskLogResponse& response)
{
    QStringList lines;
    if (response.Data) {
        lines.reserve(response.Data->size());
        for (const ProxmoxTaskLogLineRaw& line : *response.Data) {
            lines.append(line.Text.value_or(QString()));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace Tollgard::Core::Proxmox

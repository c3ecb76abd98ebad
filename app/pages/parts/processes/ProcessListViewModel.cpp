#include "app/pages/parts/processes/ProcessListViewModel.h"

#include "app/framework/AppLog.h"
#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"

#include <algorithm>

namespace Tollgard::App::Pages {

using Core::Host::ProcessInfo;
using Core::Monitoring::ConnectivityState;
using Localization::Text;

namespace {

// After the title of the column the list is sorted by.
const QString SortAscendingMark = QStringLiteral(" \u25b2");
const QString SortDescendingMark = QStringLiteral(" \u25bc");
const char* const HeaderKeys[] = {"detail.processes.pid", "detail.processes.name", "detail.processes.user",
                                  "detail.processes.cpu", "detail.processes.memory"};

} // namespace

ProcessListViewModel::ProcessListViewModel(std::function<void()> confirm, QObject* parent)
    : QObject(parent), m_confirm(std::move(confirm)), m_rows(RowRoles<HostRows::ProcessRowViewModel>())
{
}

QStringList ProcessListViewModel::Headers() const
{
    QStringList headers;
    for (int column = 0; column < 5; ++column) {
        QString title = Text(HeaderKeys[column]);
        if (column == static_cast<int>(m_sortBy)) {
            title += m_sortDescending ? SortDescendingMark : SortAscendingMark;
        }
        headers.append(title);
    }
    return headers;
}

void ProcessListViewModel::Show(QList<ProcessInfo> processes)
{
    m_last = std::move(processes);
    ApplySort();
    SetVisible(true);
}

void ProcessListViewModel::Hide() { SetVisible(false); }

void ProcessListViewModel::SetVisible(bool visible)
{
    if (visible != m_visible) {
        m_visible = visible;
        Q_EMIT visibleChanged();
    }
}

QList<ProcessInfo> ProcessListViewModel::SortProcesses(QList<ProcessInfo> processes, ProcessSortColumn column,
                                                       bool descending)
{
    auto less = [column](const ProcessInfo& a, const ProcessInfo& b) {
        switch (column) {
        case ProcessSortColumn::Pid:
            return a.Pid < b.Pid;
        case ProcessSortColumn::Name:
            return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
        case ProcessSortColumn::User:
            return QString::compare(a.User, b.User, Qt::CaseInsensitive) < 0;
        case ProcessSortColumn::Mem:
            return a.MemoryBytes < b.MemoryBytes;
        case ProcessSortColumn::Cpu:
            break;
        }
        return a.CpuPercent < b.CpuPercent;
    };
    std::stable_sort(processes.begin(), processes.end(), less);
    if (descending) {
        std::reverse(processes.begin(), processes.end());
    }
    return processes;
}

void ProcessListViewModel::ApplySort()
{
    m_sorted = SortProcesses(m_last, m_sortBy, m_sortDescending);
    QList<HostRows::ProcessRowViewModel> rows;
    rows.reserve(m_sorted.size());
    for (const auto& process : m_sorted) {
        rows.append(HostRows::ProcessRowViewModel::From(process));
    }
    m_rows.Replace(HostRows::ToMaps(rows));
    Q_EMIT sortChanged();
}

void ProcessListViewModel::sortBy(int column)
{
    if (column < 0 || column > static_cast<int>(ProcessSortColumn::Mem)) {
        return;
    }
    const auto chosen = static_cast<ProcessSortColumn>(column);
    if (chosen == m_sortBy) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortBy = chosen;
        m_sortDescending = chosen == ProcessSortColumn::Cpu || chosen == ProcessSortColumn::Mem;
    }
    ApplySort();
}

std::optional<int32_t> ProcessListViewModel::ParsePid(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(),
                                          [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        return std::nullopt;
    }
    bool ok = false;
    const int pid = trimmed.toInt(&ok);
    if (!ok || pid < 1) {
        return std::nullopt;
    }
    return pid;
}

void ProcessListViewModel::openKill(int row)
{
    if (row < 0 || row >= m_sorted.size()) {
        return;
    }
    // The prompt names the tapped process; the id killed is the one typed.
    m_killPrompt = Text("detail.kill.prompt", {m_sorted.at(row).Name});
    m_killPid.clear();
    m_killPanelVisible = true;
    Q_EMIT killPidChanged();
    Q_EMIT killChanged();
}

void ProcessListViewModel::cancelKill()
{
    m_killPanelVisible = false;
    m_killPid.clear();
    Q_EMIT killPidChanged();
    Q_EMIT killChanged();
}

void ProcessListViewModel::setKillPid(const QString& text)
{
    if (text != m_killPid) {
        m_killPid = text;
        Q_EMIT killPidChanged();
        Q_EMIT killChanged();
    }
}

void ProcessListViewModel::Disable(const QString& note)
{
    if (note != m_killNote) {
        m_killNote = note;
        Q_EMIT killChanged();
    }
}

void ProcessListViewModel::confirmKill()
{
    if (m_confirm) {
        m_confirm();
    }
}

QCoro::Task<bool> ProcessListViewModel::ConfirmKillAsync(Framework::DialogService& dialogs, Framework::Guard guard,
                                                         std::function<bool()> shown, Kill kill)
{
    if (!m_killNote.isEmpty()) {
        co_return false;
    }
    const auto pid = ParsePid(m_killPid);
    if (!pid || !kill) {
        // The panel stays open with what was typed; nothing is sent.
        co_await dialogs.AlertAsync(Text("detail.kill.title"), Text("detail.kill.invalidPid"), Text("common.ok"),
                                    guard.Token());
        co_return false;
    }
    m_killPanelVisible = false;
    m_killPid.clear();
    Q_EMIT killPidChanged();
    Q_EMIT killChanged();
    const QString action = Text("detail.kill.action", {HostRows::ProcessId(*pid)});
    auto killing = kill(*pid, guard.Token());
    auto result = co_await std::move(killing);
    if (!guard || !shown()) {
        co_return false;
    }
    const bool killed = result.State == ConnectivityState::Reachable;
    qCInfo(appLog) << "process kill" << (killed ? "succeeded" : "failed");
    const QString message = killed ? Text("detail.actionSucceeded", {action})
                                   : Framework::Failures::Sentence(Framework::Failures::FromPoll(result, action));
    co_await dialogs.AlertAsync(Text("detail.kill.title"), message, Text("common.ok"), guard.Token());
    co_return static_cast<bool>(guard);
}

} // namespace Tollgard::App::Pages

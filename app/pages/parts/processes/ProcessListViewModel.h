#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Lifetime.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/async/CancellationToken.h"
#include "core/host/ProcessInfo.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::App::Pages {

// The columns a process list sorts by, in header order.
enum class ProcessSortColumn : int32_t { Pid = 0, Name = 1, User = 2, Cpu = 3, Mem = 4 };

// A host's process list as the pages show it (the detail page's host, a
// Hyper-V machine's guest): the list of the last successful poll, sorted by
// a tapped column title, and the kill panel a tapped row opens. The panel
// names the tapped process but kills the id the user types, so a list that
// moved under the finger never ends the wrong process.
class ProcessListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")
    Q_PROPERTY(bool visible READ Visible NOTIFY visibleChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* rows READ Rows CONSTANT)
    Q_PROPERTY(QStringList headers READ Headers NOTIFY sortChanged)
    Q_PROPERTY(int sortColumn READ SortColumnValue NOTIFY sortChanged)
    Q_PROPERTY(bool killPanelVisible READ KillPanelVisible NOTIFY killChanged)
    Q_PROPERTY(QString killPrompt READ KillPrompt NOTIFY killChanged)
    Q_PROPERTY(QString killPid READ KillPid WRITE setKillPid NOTIFY killPidChanged)
    Q_PROPERTY(bool killConfirmEnabled READ KillConfirmEnabled NOTIFY killChanged)
    Q_PROPERTY(QString killNote READ KillNote NOTIFY killChanged)

public:
    using KillResult = Core::Monitoring::EndpointPollResult<QString>;
    // Ends one process on the host the list came from.
    using Kill = std::function<QCoro::Task<KillResult>(int32_t pid, Core::Async::CancellationToken)>;

    // `confirm` runs the page's kill (ConfirmKillAsync under the page's Run).
    explicit ProcessListViewModel(std::function<void()> confirm, QObject* parent = nullptr);

    bool Visible() const { return m_visible; }
    RowListModel* Rows() { return &m_rows; }
    QStringList Headers() const;
    ProcessSortColumn SortColumn() const { return m_sortBy; }
    int SortColumnValue() const { return static_cast<int>(m_sortBy); }
    bool SortDescending() const { return m_sortDescending; }
    const QList<Core::Host::ProcessInfo>& SortedProcesses() const { return m_sorted; }
    bool KillPanelVisible() const { return m_killPanelVisible; }
    QString KillPrompt() const { return m_killPrompt; }
    QString KillPid() const { return m_killPid; }
    void setKillPid(const QString& text);
    bool KillConfirmEnabled() const { return m_killNote.isEmpty() && !m_killPid.trimmed().isEmpty(); }
    // Why Kill stays off (a demonstration endpoint); empty while it works.
    QString KillNote() const { return m_killNote; }

    // Kill is not offered (a non-empty `note`; an empty one offers it
    // again): the panel still names the tapped process, says why in the
    // note and keeps Kill disabled, and nothing is sent.
    void Disable(const QString& note);

    // A successful poll: its list in the current order, shown.
    void Show(QList<Core::Host::ProcessInfo> processes);
    // A failed poll: the list is hidden and keeps its rows until the next success.
    void Hide();

    // The processes in the order of a column and direction: stable, so equal
    // keys keep the host's order ascending and the reverse descending.
    static QList<Core::Host::ProcessInfo> SortProcesses(QList<Core::Host::ProcessInfo> processes,
                                                        ProcessSortColumn column, bool descending);
    // A process id as the kill panel accepts it: 1 to the largest 32-bit
    // number, blanks around it allowed, nothing else. No host has a process
    // 0, and a negative id means a process group to some kill commands.
    static std::optional<int32_t> ParsePid(const QString& text);

    // The confirm of the kill panel. Nothing happens while disabled. A typed text that is no process id, or
    // no host to send it to (`kill` empty), is answered by an alert and the
    // panel stays open with what was typed. Otherwise the panel closes, the
    // kill runs and an alert tells its outcome while `shown` holds. True when
    // that alert was shown: the page then polls again.
    QCoro::Task<bool> ConfirmKillAsync(Framework::DialogService& dialogs, Framework::Guard guard,
                                       std::function<bool()> shown, Kill kill);

    // A header tap: the same column turns the order round; another column
    // sorts by it, largest first for CPU and memory.
    Q_INVOKABLE void sortBy(int column);
    // A row tap opens the kill panel for that process.
    Q_INVOKABLE void openKill(int row);
    Q_INVOKABLE void cancelKill();
    Q_INVOKABLE void confirmKill();

Q_SIGNALS:
    void visibleChanged();
    void sortChanged();
    // The kill panel's state: what it shows, and what derives from the id
    // typed (killConfirmEnabled).
    void killChanged();
    void killPidChanged();

private:
    void ApplySort();
    void SetVisible(bool visible);

    std::function<void()> m_confirm;
    bool m_visible = false;
    QList<Core::Host::ProcessInfo> m_last;
    QList<Core::Host::ProcessInfo> m_sorted;
    ProcessSortColumn m_sortBy = ProcessSortColumn::Cpu;
    bool m_sortDescending = true;
    RowListModel m_rows;
    bool m_killPanelVisible = false;
    QString m_killPrompt;
    QString m_killPid;
    QString m_killNote;
};

} // namespace Tollgard::App::Pages

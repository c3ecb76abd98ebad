#pragma once

#include "app/framework/Notices.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/dashboard/DashboardServices.h"
#include "app/pages/dashboard/EndpointRowViewModel.h"
#include "app/pages/dashboard/RowDueMarks.h"
#include "app/pages/parts/PageRoutes.h"
#include "core/async/AsyncLock.h"
#include "core/async/TurnPacer.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/ssh/SshConnector.h"
#include "core/widgets/IHomeScreenWidgetService.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tollgard::App::Pages {

// The dashboard's cards, one row object per enabled endpoint, in display
// order. Rows are inserted and removed with real model signals; a row's own
// changes reach its card through the row's property signals.
class EndpointRowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the dashboard")

public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<EndpointRowViewModel*>& Rows() const { return m_rows; }
    // The listed row of an endpoint id; none when there is none.
    EndpointRowViewModel* Find(const QUuid& id) const { return m_byId.value(id); }
    // New rows at the end, announced as one insertion.
    void Append(const QList<EndpointRowViewModel*>& rows);
    // Unlists every row the predicate picks (it sees each row once, from the
    // last to the first), each run of neighbours as one removal, and deletes
    // them once the view has let go of them. Returns how many went.
    int RemoveIf(const std::function<bool(const EndpointRowViewModel&)>& pick);

private:
    QList<EndpointRowViewModel*> m_rows;
    // A refresh of thousands of rows finds each row by its id.
    QHash<QUuid, EndpointRowViewModel*> m_byId;
};

// The first page every user sees: one card per enabled endpoint, polled all
// at once when the page shows and then on the refresh timer while it stays
// visible (hiding the page cancels the polls still running), three summary
// tiles, and the demonstration endpoints on a first start.
class DashboardViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(EndpointRowListModel* rows READ Rows CONSTANT)
    Q_PROPERTY(int totalCount READ TotalCount NOTIFY TilesChanged)
    Q_PROPERTY(int onlineCount READ OnlineCount NOTIFY TilesChanged)
    Q_PROPERTY(int offlineCount READ OfflineCount NOTIFY TilesChanged)
    Q_PROPERTY(Tollgard::App::Framework::Notices* notices READ GetNotices CONSTANT)
    Q_PROPERTY(bool listKnown READ ListKnown NOTIFY listKnownChanged)

public:
    struct Options {
        // A poll that has not ended by then shows a time-out failure; its
        // late result is dropped. Above the longest SSH read's bound (a
        // Windows host's PowerShell, an ESXi host's guest listing), so a
        // slow host's read ends first, in its own words or with its answer.
        std::chrono::milliseconds PollTimeout{std::chrono::seconds(60)};
        // A poll still running by then marks its card's figures as overdue
        // (an SSH connect gives up after 8 s, a whole poll rarely takes 5);
        // so does a card whose last answer is older than the refresh
        // interval and this, whether or not a poll runs.
        std::chrono::milliseconds PollOverdue{std::chrono::seconds(10)};
        // How long a host's container list may lag behind its statistics
        // before the card shows without it.
        std::chrono::milliseconds ContainersGrace{std::chrono::seconds(5)};
        std::chrono::milliseconds LoadingStep{450};
        // The refresh interval's floor, and what a stored value that is not
        // positive means.
        std::chrono::seconds MinimumRefresh{5};
        std::chrono::seconds DefaultRefresh{20};
        // How long one event-loop turn may spend showing results and
        // marking cards overdue; bringing the rows in line and starting polls
        // take up to half as long again in the same turn, so that the last
        // polls of a refresh need not wait for the results of the first. A
        // refresh of thousands of rows is thousands of such pieces; between
        // turns the window draws and takes input.
        std::chrono::milliseconds TurnBudget{2};
    };

    DashboardViewModel(DashboardServices services, PageRoutes& routes, Options options);
    DashboardViewModel(DashboardServices services, PageRoutes& routes) : DashboardViewModel(services, routes, Options{})
    {
    }
    ~DashboardViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/dashboard/DashboardPage.qml")); }

    EndpointRowListModel* Rows() { return &m_rows; }
    Framework::Notices* GetNotices() const { return m_services.Notices; }
    // Rows still waiting for their first answer are neither online nor
    // offline; they count towards the total only.
    int TotalCount() const { return static_cast<int>(m_rows.Rows().size()); }
    int OnlineCount() const { return m_online; }
    int OfflineCount() const { return m_offline; }
    // The store's list was read and the rows brought in line with it once:
    // before, no row means nothing yet, not an empty list.
    bool ListKnown() const { return m_listKnown; }
    // The interval the refresh timer runs at; 0 while it is stopped.
    std::chrono::milliseconds RefreshInterval() const;

    // The six demonstration endpoints, new ids on every call.
    static QList<Core::Endpoints::EndpointConfig> BuildDemoEndpoints();
    static std::chrono::seconds ClampRefresh(int32_t stored, const Options& options);

    // Reads the store, brings the rows in line and starts one poll per row.
    QCoro::Task<> ReloadAsync();
    // One row's poll; skipped while an earlier poll of the row still runs.
    QCoro::Task<> PollRowDataAsync(EndpointRowViewModel* row);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void addEndpoint();
    Q_INVOKABLE void openRow(int index);
    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();

Q_SIGNALS:
    void TilesChanged();
    void listKnownChanged();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;

private:
    QCoro::Task<> StartAutoRefreshTimerAsync();
    QCoro::Task<> ReloadSerialisedAsync();
    // Awaited by a reload, whose guard it holds.
    QCoro::Task<bool> SeedDemoEndpointsAsync(Framework::Guard held);
    // Brings the rows in line with the store, as the turns' budget allows;
    // returns the rows to poll.
    QCoro::Task<QList<QPointer<EndpointRowViewModel>>> ApplyEndpointsAsync(
        QList<Core::Endpoints::EndpointConfig> endpoints);
    // Starts one poll per row, in order, as the turns' budget allows.
    QCoro::Task<> StartPollsAsync(QList<QPointer<EndpointRowViewModel>> rows);
    // Shows a poll's outcome (or its time-out) on a listed row and moves the
    // row between the tiles' counts when its status changes.
    void ShowResult(EndpointRowViewModel& row, const std::optional<HostCardData>& card, const QString& failureText,
                    Theme::Tone failureTone);
    // Loading: no answer has come yet.
    enum class RowStatus { Loading, Online, Offline };
    static RowStatus StatusOf(const EndpointRowViewModel& row);
    int& CountOf(RowStatus status);
    // The widget snapshot goes out once per reload and once per row whose
    // status changed, joined into one for all of them in the same turn.
    void ScheduleSnapshot();
    void SendSnapshot();
    void ArmPollDeadline(EndpointRowViewModel& row, uint64_t generation);
    void OnPollDeadline(EndpointRowViewModel& row, uint64_t generation);
    void OnLoadingTick();

    DashboardServices m_services;
    PageRoutes& m_routes;
    Options m_options;
    EndpointRowListModel m_rows;
    // Kept as rows change, never recounted: a refresh of thousands of rows
    // ends thousands of polls, and each must cost the same however many
    // rows there are.
    int m_online = 0;
    int m_offline = 0;
    bool m_listKnown = false;
    int m_loading = 0;
    bool m_snapshotScheduled = false;
    QList<Core::Widgets::WidgetHostSummary> m_snapshot;
    bool m_visible = false;
    // The refresh interval last set (kept while the page hides, when no
    // timer runs): a card's figures are overdue after it and PollOverdue.
    std::chrono::milliseconds m_interval;
    // Counts the passes that bring the rows in line with the store.
    uint64_t m_applyPass = 0;
    // Every result takes its turn in the first, every row made and poll
    // started in the second; shared with the polls and reloads, which may
    // outlive the page.
    std::shared_ptr<Core::Async::TurnPacer> m_pacer;
    std::shared_ptr<Core::Async::TurnPacer> m_startPacer;
    // The time-out of each poll, the moment a running poll makes its card
    // overdue (both with the poll's generation), and the moment a card's
    // last answer becomes too old (with the row's answer count).
    RowDueMarks m_pollDeadlines;
    RowDueMarks m_pollOverdue;
    RowDueMarks m_staleAnswers;
    // Shared with running reloads, which may outlive the page.
    std::shared_ptr<Core::Async::AsyncLock> m_reloadLock = std::make_shared<Core::Async::AsyncLock>();
    QTimer m_refreshTimer;
    QTimer m_loadingTimer;
    Framework::Generation m_refreshes{PageLifetime()};
    // The polls started while the page shows; hiding it cancels them all.
    Framework::Generation m_shownPolls{PageLifetime()};
};

static_assert(DashboardViewModel::Options{}.PollTimeout > Core::Ssh::ReadBudgetFloor(),
              "a poll gives a long SSH read time to end");

} // namespace Tollgard::App::Pages

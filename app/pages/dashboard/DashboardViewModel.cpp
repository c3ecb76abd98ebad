#include "app/pages/dashboard/DashboardViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/dashboard/DashboardPollers.h"

#include <QPointer>
#include <QHash>

#include <algorithm>
#include <utility>

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Localization::AppStrings;

// ---- row list ----

int EndpointRowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant EndpointRowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != RowRole) {
        return {};
    }
    return QVariant::fromValue(static_cast<QObject*>(m_rows.at(index.row())));
}

QHash<int, QByteArray> EndpointRowListModel::roleNames() const { return {{RowRole, "row"}}; }

void EndpointRowListModel::Append(const QList<EndpointRowViewModel*>& rows)
{
    if (rows.isEmpty()) {
        return;
    }
    const auto at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at + static_cast<int>(rows.size()) - 1);
    m_rows.append(rows);
    for (auto* row : rows) {
        m_byId.insert(row->Endpoint().Id, row);
    }
    endInsertRows();
}

int EndpointRowListModel::RemoveIf(const std::function<bool(const EndpointRowViewModel&)>& pick)
{
    QList<bool> picked(m_rows.size());
    bool any = false;
    for (auto i = m_rows.size() - 1; i >= 0; --i) {
        picked[i] = pick(*m_rows.at(i));
        any = any || picked[i];
    }
    if (!any) {
        return 0;
    }
    int removed = 0;
    for (auto last = m_rows.size() - 1; last >= 0; --last) {
        if (!picked[last]) {
            continue;
        }
        auto first = last;
        while (first > 0 && picked[first - 1]) {
            --first;
        }
        const auto count = last - first + 1;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        const auto gone = m_rows.mid(first, count);
        m_rows.remove(first, count);
        for (auto* row : gone) {
            m_byId.remove(row->Endpoint().Id);
        }
        endRemoveRows();
        for (auto* row : gone) {
            // A poll still running for it finds it stale and leaves it alone.
            ++row->PollGeneration;
            row->PollInFlight = false;
            row->deleteLater();
        }
        removed += static_cast<int>(count);
        last = first;
    }
    return removed;
}

// ---- page ----

DashboardViewModel::DashboardViewModel(DashboardServices services, PageRoutes& routes, Options options)
    : m_services(services), m_routes(routes), m_options(options), m_interval(options.DefaultRefresh),
      m_pacer(Core::Async::TurnPacer::Create(options.TurnBudget)),
      m_startPacer(Core::Async::TurnPacer::Create(options.TurnBudget / 2)),
      m_pollDeadlines([this] { return m_options.PollTimeout; },
                      [this](EndpointRowViewModel& row, uint64_t generation) { OnPollDeadline(row, generation); },
                      options.TurnBudget),
      m_pollOverdue([this] { return m_options.PollOverdue; },
                    [](EndpointRowViewModel& row, uint64_t generation) {
                        if (row.PollGeneration == generation && row.PollInFlight) {
                            row.SetOverdue(true);
                        }
                    },
                    options.TurnBudget),
      m_staleAnswers([this] { return m_interval + m_options.PollOverdue; },
                     [](EndpointRowViewModel& row, uint64_t answers) {
                         // No answer since: the figures shown are older than
                         // the page's rhythm promises, polled or not.
                         if (row.AnswerCount() == answers) {
                             row.SetOverdue(true);
                         }
                     },
                     options.TurnBudget)
{
    SetTitle(AppStrings::Get(QStringLiteral("dashboard.title")));
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { Run(ReloadAsync()); });
    connect(&m_services.Changes, &Platform::StoreChanges::endpointsChanged, this, [this] {
        if (m_visible) {
            Run(ReloadAsync());
        }
    });
    m_loadingTimer.setInterval(m_options.LoadingStep);
    connect(&m_loadingTimer, &QTimer::timeout, this, &DashboardViewModel::OnLoadingTick);
}

DashboardViewModel::~DashboardViewModel()
{
    // Rows go with the page; their polls' guards see it.
    for (auto* row : m_rows.Rows()) {
        ++row->PollGeneration;
        delete row;
    }
}

std::chrono::milliseconds DashboardViewModel::RefreshInterval() const
{
    return m_refreshTimer.isActive() ? m_refreshTimer.intervalAsDuration() : std::chrono::milliseconds(0);
}

std::chrono::seconds DashboardViewModel::ClampRefresh(int32_t stored, const Options& options)
{
    if (stored <= 0) {
        return options.DefaultRefresh;
    }
    return std::max(std::chrono::seconds(stored), options.MinimumRefresh);
}

QList<EndpointConfig> DashboardViewModel::BuildDemoEndpoints()
{
    struct Demo {
        EndpointType Type;
        const char* NameKey;
        const char* Url;
    };
    static const Demo demos[] = {
        {EndpointType::Ssh, "dashboard.demo.linux", "demo-linux.example.com:22"},
        {EndpointType::WindowsSsh, "dashboard.demo.windows", "demo-windows.example.com:22"},
        {EndpointType::ProxmoxVe, "dashboard.demo.proxmox", "https://demo-pve.example.com:8006"},
        {EndpointType::Pbs, "dashboard.demo.pbs", "https://demo-pbs.example.com:8007"},
        {EndpointType::Esxi, "dashboard.demo.esxi", "demo-esxi.example.com"},
        {EndpointType::WindowsRdp, "dashboard.demo.rdp", "demo-rdp.example.com:3389"},
    };
    QList<EndpointConfig> endpoints;
    for (const auto& demo : demos) {
        auto endpoint = EndpointConfig::Create(demo.Type, AppStrings::Get(QString::fromLatin1(demo.NameKey)),
                                               QString::fromLatin1(demo.Url), Core::Endpoints::EndpointAuth::None());
        endpoint.IsDemo = true;
        endpoints.append(endpoint);
    }
    return endpoints;
}

void DashboardViewModel::OnAppearing()
{
    m_visible = true;
    Run(ReloadAsync());
    Run(StartAutoRefreshTimerAsync());
    m_loadingTimer.start();
}

void DashboardViewModel::OnDisappearing()
{
    m_visible = false;
    m_refreshes.Invalidate();
    m_shownPolls.Invalidate();
    m_refreshTimer.stop();
    m_loadingTimer.stop();
}

QCoro::Task<> DashboardViewModel::StartAutoRefreshTimerAsync()
{
    auto guard = m_refreshes.Next();
    int32_t stored = 0;
    try {
        stored = co_await m_services.Settings.GetDashboardRefreshSecondsAsync();
    } catch (const std::exception&) {
        // An unreadable preference: the default interval.
    }
    // Hidden again, or appeared again, meanwhile: that appearing's timer rules.
    if (!guard || !m_visible) {
        co_return;
    }
    m_interval = ClampRefresh(stored, m_options);
    m_refreshTimer.start(m_interval);
    m_staleAnswers.Rearm();
}

QCoro::Task<> DashboardViewModel::ReloadAsync()
{
    auto alive = Alive();
    // Reloads run one after the other: two first reloads must not both seed,
    // and each applies the list it read in full before the next reads.
    auto lock = m_reloadLock;
    auto held = co_await lock->LockAsync(alive.Token());
    if (!alive) {
        co_return;
    }
    try {
        co_await ReloadSerialisedAsync();
    } catch (const std::exception&) {
        // An unreadable store or a failed write: this reload ends, rows stay
        // as they are, and the next appearing or tick tries again.
    }
}

QCoro::Task<> DashboardViewModel::ReloadSerialisedAsync()
{
    auto alive = Alive();
    auto endpoints = co_await m_services.Endpoints.GetAllAsync();
    if (!alive || !m_visible) {
        co_return;
    }
    if (endpoints.isEmpty()) {
        const bool seeded = co_await SeedDemoEndpointsAsync(alive);
        if (!alive) {
            co_return;
        }
        if (seeded) {
            endpoints = co_await m_services.Endpoints.GetAllAsync();
            if (!alive || !m_visible) {
                co_return;
            }
        }
    }
    auto apply = ApplyEndpointsAsync(std::move(endpoints));
    auto rows = co_await std::move(apply);
    if (!alive) {
        co_return;
    }
    if (!std::exchange(m_listKnown, true)) {
        Q_EMIT listKnownChanged();
    }
    auto polls = StartPollsAsync(std::move(rows));
    co_await std::move(polls);
}

QCoro::Task<bool> DashboardViewModel::SeedDemoEndpointsAsync(Framework::Guard)
{
    auto& settings = m_services.Settings;
    auto& store = m_services.Endpoints;
    const bool already = co_await settings.GetHasSeededDemoEndpointsAsync();
    if (already) {
        co_return false;
    }
    // The flag first: a failure while adding is never retried into doubles
    // within this start.
    co_await settings.SetHasSeededDemoEndpointsAsync();
    const auto demos = BuildDemoEndpoints();
    bool added = false;
    std::exception_ptr refused;
    try {
        for (const auto& demo : demos) {
            co_await store.AddAsync(demo);
            added = true;
        }
    } catch (const std::exception&) {
        refused = std::current_exception();
    }
    // A store that refused the first write holds none of them: the flag goes
    // again, so a later start seeds them. Once one is in, the list is not
    // empty and no start seeds anyway.
    if (refused && !added) {
        co_await settings.ClearHasSeededDemoEndpointsAsync();
    }
    if (refused) {
        std::rethrow_exception(refused);
    }
    co_return true;
}

QCoro::Task<QList<QPointer<EndpointRowViewModel>>> DashboardViewModel::ApplyEndpointsAsync(
    QList<EndpointConfig> endpoints)
{
    auto alive = Alive();
    const auto pacer = m_startPacer;
    // One pass over the store's list, in which each enabled endpoint finds
    // its row by id; the rows none found are gone from the store or disabled.
    const auto pass = ++m_applyPass;
    QList<QPointer<EndpointRowViewModel>> toPoll;
    toPoll.reserve(endpoints.size());
    QList<EndpointRowViewModel*> added;
    QHash<QUuid, EndpointRowViewModel*> addedById;
    const auto listAdded = [this, &added] {
        if (!added.isEmpty()) {
            m_rows.Append(std::exchange(added, {}));
            Q_EMIT TilesChanged();
        }
    };
    for (const auto& endpoint : endpoints) {
        // Making thousands of rows (a first appearing) takes frames of its
        // own: the pass takes turns, and the rows made so far show in
        // between, in the store's order.
        if (!pacer->InBudget()) {
            listAdded();
            co_await pacer->Next();
            if (!alive) {
                co_return {};
            }
        }
        if (!endpoint.IsEnabled) {
            continue;
        }
        auto* match = m_rows.Find(endpoint.Id);
        if (!match) {
            match = addedById.value(endpoint.Id);
        }
        if (match) {
            if (!(match->Endpoint() == endpoint)) {
                match->UpdateEndpoint(endpoint);
            }
        } else {
            match = new EndpointRowViewModel(endpoint);
            addedById.insert(endpoint.Id, match);
            added.append(match);
            ++m_loading;
        }
        // A duplicated id in the store gets one row, polled once.
        if (match->ApplyPass != pass) {
            match->ApplyPass = pass;
            toPoll.append(match);
        }
    }
    const int removed = m_rows.RemoveIf([this, pass](const EndpointRowViewModel& row) {
        if (row.ApplyPass == pass) {
            return false;
        }
        --CountOf(StatusOf(row));
        return true;
    });
    if (removed > 0) {
        Q_EMIT TilesChanged();
    }
    listAdded();
    // Every reload hands the widget a snapshot, also one that changed
    // nothing it shows.
    ScheduleSnapshot();
    co_return toPoll;
}

QCoro::Task<> DashboardViewModel::StartPollsAsync(QList<QPointer<EndpointRowViewModel>> rows)
{
    auto alive = Alive();
    const auto pacer = m_startPacer;
    for (const auto& row : rows) {
        // Starting a poll costs microseconds; thousands of them in one go
        // would hold the window still for frames. The starts take turns of
        // their own, beside the results of the polls started before.
        co_await pacer->Next();
        // Hidden meanwhile: the next appearing polls every row again.
        if (!alive || !m_visible) {
            co_return;
        }
        Run(PollRowDataAsync(row));
    }
}

QCoro::Task<> DashboardViewModel::PollRowDataAsync(EndpointRowViewModel* target)
{
    QPointer<EndpointRowViewModel> row(target);
    if (!row || row->PollInFlight) {
        co_return;
    }
    row->PollInFlight = true;
    const auto generation = ++row->PollGeneration;
    auto alive = Alive();
    auto shown = m_shownPolls.Current();
    const auto pacer = m_pacer;

    // The services bound their own requests; this bounds the poll as a whole,
    // so no row stays "loading" (or stuck) behind a request that never ends.
    ArmPollDeadline(*row, generation);
    auto cancel = Core::Async::CancellationTokenSource::CreateLinked({shown.Token()});
    cancel.CancelAfter(m_options.PollTimeout);

    PollOutcome outcome;
    bool cancelled = false;
    std::optional<Framework::Failure> failure;
    try {
        auto poll = PollEndpointAsync(m_services, row->Endpoint(), m_options.ContainersGrace, pacer, cancel.Token());
        outcome = co_await std::move(poll);
    } catch (const Core::Async::OperationCanceledError&) {
        cancelled = true;
    } catch (const std::exception&) {
        failure = Framework::Failures::FromException(std::current_exception());
    }
    // A poll that failed before its answer took its turn takes it now.
    if (failure && shown) {
        co_await pacer->Next();
        outcome = PollFailed(*failure);
    }
    // The page or the row went away, the poll timed out, or a newer poll owns
    // the row: this result is stale.
    if (!alive || !row || row->PollGeneration != generation) {
        co_return;
    }
    // Cancelled at the time-out while shown: the deadline says so, in its words.
    if (cancelled && shown) {
        co_return;
    }
    row->PollInFlight = false;
    // Hidden meanwhile: the poll was cancelled; the next appearing polls again.
    if (!shown) {
        co_return;
    }
    ShowResult(*row, outcome.Card, outcome.Failure.Text, outcome.Failure.Tone);
}

void DashboardViewModel::ArmPollDeadline(EndpointRowViewModel& row, uint64_t generation)
{
    m_pollDeadlines.Mark(row, generation);
    if (m_options.PollOverdue < m_options.PollTimeout) {
        m_pollOverdue.Mark(row, generation);
    }
}

void DashboardViewModel::OnPollDeadline(EndpointRowViewModel& row, uint64_t generation)
{
    // Rows removed meanwhile are gone or had their generation raised.
    if (row.PollGeneration != generation || !row.PollInFlight) {
        return;
    }
    ++row.PollGeneration;
    row.PollInFlight = false;
    const auto fallback =
        DashboardCards::FallbackFor(Framework::Failures::FromKind(Framework::Outcome::TimedOut, std::nullopt));
    ShowResult(row, std::nullopt, fallback.Text, fallback.Tone);
}

DashboardViewModel::RowStatus DashboardViewModel::StatusOf(const EndpointRowViewModel& row)
{
    if (!row.HasPolledOnce()) {
        return RowStatus::Loading;
    }
    return row.Card() ? RowStatus::Online : RowStatus::Offline;
}

int& DashboardViewModel::CountOf(RowStatus status)
{
    switch (status) {
    case RowStatus::Loading:
        return m_loading;
    case RowStatus::Online:
        return m_online;
    case RowStatus::Offline:
        break;
    }
    return m_offline;
}

void DashboardViewModel::ShowResult(EndpointRowViewModel& row, const std::optional<HostCardData>& card,
                                    const QString& failureText, Theme::Tone failureTone)
{
    const auto before = StatusOf(row);
    if (card) {
        row.ShowCard(*card);
        m_staleAnswers.Mark(row, row.AnswerCount());
    } else {
        row.ShowFallback(failureText, failureTone);
    }
    const auto after = StatusOf(row);
    if (after == before) {
        return;
    }
    --CountOf(before);
    ++CountOf(after);
    Q_EMIT TilesChanged();
    ScheduleSnapshot();
}

void DashboardViewModel::ScheduleSnapshot()
{
    if (m_snapshotScheduled) {
        return;
    }
    m_snapshotScheduled = true;
    QMetaObject::invokeMethod(this, &DashboardViewModel::SendSnapshot, Qt::QueuedConnection);
}

void DashboardViewModel::SendSnapshot()
{
    m_snapshotScheduled = false;
    // Refilled in place: the widget service lets go of the list it was
    // handed, so its room is kept from one snapshot to the next instead of a
    // large block allocated (and glibc's freed memory merged) every turn.
    m_snapshot.clear();
    m_snapshot.reserve(m_rows.Rows().size());
    for (const auto* row : m_rows.Rows()) {
        const auto status = StatusOf(*row);
        m_snapshot.append({row->Endpoint().DisplayName, status == RowStatus::Online, row->Endpoint().Type,
                           status == RowStatus::Loading});
    }
    m_services.Widget.UpdateSnapshotAsync(m_snapshot, Core::Async::CancellationToken::None());
}

void DashboardViewModel::OnLoadingTick()
{
    if (!m_visible || m_loading == 0) {
        return;
    }
    for (auto* row : m_rows.Rows()) {
        if (row->HasPolledOnce()) {
            continue;
        }
        const double p = row->LoadingPercent();
        row->SetLoadingPercent(std::min(92.0, p + (92.0 - p) * 0.35 + 3.0));
    }
}

void DashboardViewModel::refresh() { Run(ReloadAsync()); }

void DashboardViewModel::addEndpoint() { m_routes.OpenEndpointEditor(std::nullopt); }

void DashboardViewModel::openRow(int index)
{
    if (index < 0 || index >= m_rows.Rows().size()) {
        return;
    }
    m_routes.OpenEndpointDetail(m_rows.Rows().at(index)->Endpoint());
}

void DashboardViewModel::openTab(int tab) { m_routes.OpenTab(tab); }

void DashboardViewModel::openSearch() { m_routes.OpenSearch(); }

} // namespace Tollgard::App::Pages

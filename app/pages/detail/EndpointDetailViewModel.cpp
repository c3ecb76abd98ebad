#include "app/pages/detail/EndpointDetailViewModel.h"

#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"
#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

#include <exception>
#include "core/ssh/SshUrlParser.h"

#include <algorithm>

namespace Tollgard::App::Pages::Detail {

using Core::Endpoints::EndpointConfig;
using Localization::Text;
using Theme::Tone;

namespace {

// Between the parts of the location line: after the city and the region,
// and before the organisation.
const QString LocationSeparator = QStringLiteral(", ");
const QString OrganizationSeparator = QStringLiteral(" \u00b7 ");

} // namespace

EndpointDetailViewModel::EndpointDetailViewModel(EndpointConfig endpoint, DetailServices services, PageRoutes& routes,
                                                 const DetailBodyFactory& makeBody, Options options)
    : m_endpoint(std::move(endpoint)), m_services(services), m_routes(routes), m_options(options)
{
    SetTitle(m_endpoint.DisplayName);
    m_autoRefresh = m_endpoint.AutoRefreshEnabled;
    // A stored interval the stepper cannot show is shown (not stored) as the
    // default; it reaches the store with the user's next change.
    m_refreshSeconds = Core::Endpoints::IsRefreshChoice(m_endpoint.RefreshIntervalSeconds)
                           ? m_endpoint.RefreshIntervalSeconds
                           : DefaultRefreshSeconds;
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        // A tick while a poll runs starts none: the running one is as fresh.
        if (IsShown() && m_autoRefresh && !m_pollRunning) {
            StartPoll();
        }
    });
    m_loadingTimer.setInterval(m_options.LoadingStep);
    connect(&m_loadingTimer, &QTimer::timeout, this, &EndpointDetailViewModel::OnLoadingTick);
    DetailPage& page = *this;
    m_actions = std::make_unique<HostActionsViewModel>(page, m_services.Actions);
    if (makeBody) {
        m_body = makeBody(page);
    }
}

EndpointDetailViewModel::~EndpointDetailViewModel() = default;

double EndpointDetailViewModel::NextLoadingPercent(double percent)
{
    return std::min(LoadingCeiling, percent + (LoadingCeiling - percent) * 0.35 + 3);
}

void EndpointDetailViewModel::OnAppearing()
{
    if (m_loading) {
        m_loadingPercent = 0;
        Q_EMIT loadingPercentChanged();
        m_loadingTimer.start();
    }
    StartPoll();
    if (!m_locationStarted) {
        m_locationStarted = true;
        Run(LookUpLocationAsync());
    }
    if (m_autoRefresh) {
        RestartRefreshTimer();
    }
}

void EndpointDetailViewModel::OnDisappearing()
{
    ++m_leaves;
    m_refreshTimer.stop();
    m_loadingTimer.stop();
    // What runs now would land on a page that is not shown: dropped and
    // cancelled; the next appearance polls afresh.
    m_polls.Invalidate();
    m_pollRunning = false;
    m_pollAgain = false;
}

void EndpointDetailViewModel::RequestPoll()
{
    if (m_pollRunning) {
        m_pollAgain = true;
        return;
    }
    if (IsShown()) {
        StartPoll();
    }
}

void EndpointDetailViewModel::StartPoll()
{
    if (m_pollRunning) {
        return;
    }
    Run(PollAsync());
}

QCoro::Task<> EndpointDetailViewModel::PollAsync()
{
    auto guard = m_polls.Next();
    // Whether the page is still open, asked without touching it: a page torn
    // down with its shell while the poll hangs is gone when the poll ends.
    const auto open = Alive();
    const uint64_t sequence = ++m_pollSequence;
    m_pollRunning = true;
    DetailStatus status;
    std::exception_ptr error;
    try {
        if (m_body) {
            auto poll = m_body->PollAsync(m_endpoint, guard);
            status = co_await std::move(poll);
        } else {
            status.NeutralText = Text("detail.unsupportedKind");
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The page closed meanwhile: nothing of it may be touched.
    if (!open) {
        co_return;
    }
    if (sequence == m_pollSequence) {
        m_pollRunning = false;
    }
    if (!guard) {
        // Dropped: the page was hidden (or closed) since the poll started.
        co_return;
    }
    StopLoading();
    if (error) {
        const auto failure = Framework::Failures::FromException(error);
        if (failure.Kind != Framework::Outcome::Cancelled) {
            ShowPollStatus(DetailStatus{failure, {}, {}});
        }
    } else {
        ShowPollStatus(status);
    }
    if (std::exchange(m_pollAgain, false) && IsShown()) {
        StartPoll();
    }
}

void EndpointDetailViewModel::ShowPollStatus(const DetailStatus& status)
{
    if (status.Failure) {
        auto failure = *status.Failure;
        if (failure.Action.isEmpty()) {
            failure.Action = Text("detail.pollAction", {CurrentEndpoint().DisplayName});
        }
        const bool mismatch = failure.Kind == Framework::Outcome::IdentityChanged;
        if (mismatch) {
            // The endpoint's pins are the editor's: its Test shows the new
            // fingerprint and asks whether to take it.
            failure.Advice = Core::UserText::Of("trust.acceptInEditor");
        }
        ShowFailure(failure);
        qCInfo(appLog) << "detail page: poll failed" << (mismatch ? "(identity changed)" : "");
    } else if (!status.NeutralText.isEmpty()) {
        ShowStatus(status.NeutralText, Tone::Neutral);
    } else if (!status.ReachableText.isEmpty()) {
        ShowStatus(status.ReachableText, Tone::Success);
    } else {
        ClearStatus();
    }
}

void EndpointDetailViewModel::StopLoading()
{
    if (!m_loading) {
        return;
    }
    m_loadingTimer.stop();
    m_loading = false;
    Q_EMIT loadingChanged();
}

void EndpointDetailViewModel::OnLoadingTick()
{
    if (!IsShown()) {
        m_loadingTimer.stop();
        return;
    }
    m_loadingPercent = NextLoadingPercent(m_loadingPercent);
    Q_EMIT loadingPercentChanged();
    if (m_loadingPercent >= LoadingCeiling) {
        // It waits there for the first poll to end.
        m_loadingTimer.stop();
    }
}

void EndpointDetailViewModel::RestartRefreshTimer() { m_refreshTimer.start(m_options.Second * m_refreshSeconds); }

void EndpointDetailViewModel::setAutoRefresh(bool on)
{
    if (on == m_autoRefresh) {
        return;
    }
    m_autoRefresh = on;
    Q_EMIT autoRefreshChanged();
    if (on) {
        if (IsShown()) {
            StartPoll();
            RestartRefreshTimer();
        }
    } else {
        m_refreshTimer.stop();
    }
    Run(PersistRefreshSettingsAsync());
}

void EndpointDetailViewModel::setRefreshSeconds(int seconds)
{
    // The stepper offers only the choices; anything else comes from
    // elsewhere and is held to them.
    const int32_t clamped = std::clamp(seconds, MinimumRefreshSeconds, MaximumRefreshSeconds);
    const int32_t choice = clamped - clamped % RefreshStepSeconds;
    if (choice == m_refreshSeconds) {
        return;
    }
    m_refreshSeconds = choice;
    Q_EMIT refreshSecondsChanged();
    if (m_autoRefresh && IsShown()) {
        // The next poll comes one whole new interval from now.
        RestartRefreshTimer();
    }
    Run(PersistRefreshSettingsAsync());
}

QCoro::Task<> EndpointDetailViewModel::PersistRefreshSettingsAsync()
{
    auto guard = Alive();
    m_endpoint.AutoRefreshEnabled = m_autoRefresh;
    m_endpoint.RefreshIntervalSeconds = m_refreshSeconds;
    try {
        co_await m_services.Endpoints.UpdateRefreshSettingsAsync(m_endpoint.Id, m_autoRefresh, m_refreshSeconds);
    } catch (const std::exception& error) {
        // Deleted meanwhile, or an unreadable store: the page keeps its
        // settings for as long as it is open.
        qCInfo(appLog) << "detail page: refresh settings not stored:" << error.what();
    }
}

QCoro::Task<> EndpointDetailViewModel::LookUpLocationAsync()
{
    auto guard = Alive();
    const uint64_t leaves = m_leaves;
    const bool enabled = co_await m_services.Settings.GetServerLocationLookupEnabledAsync();
    if (!guard || !enabled) {
        co_return;
    }
    QString host;
    try {
        host = Core::Ssh::SshUrlParser::ParseHostPort(m_endpoint.Url, 0).Host;
    } catch (const Core::FormatError&) {
        // An address that names no host the way the parser reads it.
        co_return;
    }
    if (host.isEmpty()) {
        co_return;
    }
    const auto found = co_await m_services.Geolocation.GetLocationAsync(host, guard.Token());
    // Shown only on the visit that asked; it is not asked again. No place is
    // no line: the page is about the endpoint, not its location.
    if (!guard || !IsShown() || leaves != m_leaves || !found) {
        co_return;
    }
    m_locationText = found->City + LocationSeparator + found->Region + LocationSeparator + found->Country +
                     OrganizationSeparator + found->Organization;
    Q_EMIT locationTextChanged();
}

void EndpointDetailViewModel::edit() { m_routes.OpenEndpointEditor(m_endpoint); }

} // namespace Tollgard::App::Pages::Detail

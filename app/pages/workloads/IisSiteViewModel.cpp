#include "app/pages/workloads/IisSiteViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "core/iis/IisDemoData.h"

namespace Tollgard::App::Pages {

using Core::Monitoring::ConnectivityState;
using Localization::Text;

namespace {

// Exactly the word the service reports: another letter case is not started.
bool IsStarted(const QString& state) { return state == QLatin1String(Core::Iis::IisDemoData::StartedState); }

QString OrMissing(const QString& value)
{
    return value.isEmpty() ? Controls::DisplayFormat::Load(std::nullopt) : value;
}

QString Caption(IisSiteViewModel::Action action)
{
    switch (action) {
    case IisSiteViewModel::Action::Start:
        return Text("object.start");
    case IisSiteViewModel::Action::Stop:
        return Text("object.stop");
    case IisSiteViewModel::Action::Restart:
        return Text("object.restart");
    }
    return {};
}

} // namespace

IisSiteViewModel::IisSiteViewModel(Core::Endpoints::EndpointConfig endpoint, QString siteName,
                                   Core::Iis::IIisSshService& iis, Framework::DialogService& dialogs,
                                   std::chrono::milliseconds settleDelay)
    : m_endpoint(std::move(endpoint)), m_siteName(std::move(siteName)), m_iis(iis),
      m_siteActions(dialogs, this, settleDelay), m_poolActions(dialogs, this, settleDelay)
{
    SetTitle(m_siteName);
    if (m_endpoint.IsDemo) {
        m_siteActions.Disable(Text("detail.actions.demoHint"));
        m_poolActions.Disable(Text("detail.actions.demoHint"));
    }
}

QCoro::Task<> IisSiteViewModel::PollObjectAsync(Framework::Guard guard)
{
    const auto result = co_await m_iis.GetSitesAsync(m_endpoint, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        ShowPollFailure(result);
        co_return;
    }
    for (const auto& site : result.Data) {
        if (site.Name == m_siteName) {
            ShowSite(site);
            co_return;
        }
    }
    ShowMessage(Text("iis.notListed"), Theme::Tone::Warning);
}

void IisSiteViewModel::ShowSite(const Core::Iis::IisSiteSummary& site)
{
    ShowObject();
    SetTitle(site.Name);
    m_lastPoolName = site.AppPoolName;
    m_siteState = site.State;
    const bool siteStarted = IsStarted(site.State);
    m_siteStateTone = siteStarted ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_physicalPath = OrMissing(site.PhysicalPath);
    m_bindings = OrMissing(site.Bindings);
    m_poolName = OrMissing(site.AppPoolName);
    m_poolState = site.AppPoolState;
    const bool poolStarted = IsStarted(site.AppPoolState);
    m_poolStateTone = poolStarted ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_siteActions.FollowState(siteStarted);
    m_poolActions.FollowState(poolStarted);
    Q_EMIT displayChanged();
}

QCoro::Task<> IisSiteViewModel::SiteActionAsync(Action action)
{
    ObjectActionGroup::Request request;
    request.Label = Caption(action);
    if (action != Action::Start) {
        request.ConfirmTitle = Text("iis.confirmSiteTitle", {request.Label});
        request.ConfirmMessage = Text(action == Action::Stop ? "iis.confirmStopSite" : "iis.confirmRestartSite");
    }
    const QString site = m_siteName;
    request.Run = [this, action, site](Core::Async::CancellationToken token) {
        switch (action) {
        case Action::Start:
            return m_iis.StartSiteAsync(m_endpoint, site, token);
        case Action::Stop:
            return m_iis.StopSiteAsync(m_endpoint, site, token);
        case Action::Restart:
            break;
        }
        return m_iis.RestartSiteAsync(m_endpoint, site, token);
    };
    co_await RunActionAsync(m_siteActions, std::move(request));
}

QCoro::Task<> IisSiteViewModel::PoolActionAsync(Action action)
{
    // The pool this action is for, whatever a poll meanwhile finds.
    const QString pool = m_lastPoolName.value_or(QString());
    if (pool.isEmpty()) {
        co_return;
    }
    ObjectActionGroup::Request request;
    request.Label = Caption(action);
    if (action != Action::Start) {
        request.ConfirmTitle = Text("iis.confirmPoolTitle", {request.Label, pool});
        request.ConfirmMessage = Text(action == Action::Stop ? "iis.confirmStopPool" : "iis.confirmRestartPool");
    }
    request.Run = [this, action, pool](Core::Async::CancellationToken token) {
        switch (action) {
        case Action::Start:
            return m_iis.StartAppPoolAsync(m_endpoint, pool, token);
        case Action::Stop:
            return m_iis.StopAppPoolAsync(m_endpoint, pool, token);
        case Action::Restart:
            break;
        }
        return m_iis.RestartAppPoolAsync(m_endpoint, pool, token);
    };
    co_await RunActionAsync(m_poolActions, std::move(request));
}

} // namespace Tollgard::App::Pages

#include "app/shell/DetailPages.h"

#include "app/pages/detail/HostSectionsViewModel.h"
#include "app/pages/detail/ReachabilitySectionsViewModel.h"
#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using namespace Pages::Detail;

DetailPages::DetailPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes)
    : m_services(services), m_dialogs(dialogs), m_routes(routes)
{
    const auto host = [&services](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<HostSectionsViewModel>(
            page, HostSectionServices{services.LinuxHostStats, services.WindowsHostStats, services.LinuxProcesses,
                                      services.WindowsProcesses, services.Docker, services.Iis, services.Mssql,
                                      services.HyperV, services.RdpProbe});
    };
    m_bodies.insert(EndpointType::Ssh, host);
    m_bodies.insert(EndpointType::WindowsSsh, host);
    m_bodies.insert(EndpointType::WindowsRdp, host);

    // Until their own sections arrive, the hypervisor kinds say whether
    // they answer.
    const auto reachability = [](ReachabilitySectionsViewModel::Request request) {
        return [request](DetailPage& page) -> std::unique_ptr<DetailBody> {
            return std::make_unique<ReachabilitySectionsViewModel>(page, request);
        };
    };
    m_bodies.insert(EndpointType::ProxmoxVe,
                    reachability([&services](EndpointConfig e, Core::Async::CancellationToken t) {
                        return ReachabilitySectionsViewModel::ProbeOf(services.ProxmoxVe.GetNodeStatusAsync(e, t));
                    }));
    m_bodies.insert(EndpointType::Pbs, reachability([&services](EndpointConfig e, Core::Async::CancellationToken t) {
                        return ReachabilitySectionsViewModel::ProbeOf(services.Pbs.GetNodeStatusAsync(e, t));
                    }));
    m_bodies.insert(EndpointType::Esxi, reachability([&services](EndpointConfig e, Core::Async::CancellationToken t) {
                        return ReachabilitySectionsViewModel::ProbeOf(services.Esxi.GetHostStatsAsync(e, t));
                    }));
}

std::unique_ptr<EndpointDetailViewModel> DetailPages::EndpointDetail(EndpointConfig endpoint)
{
    auto& stores = m_services.Stores;
    DetailServices services{*stores.Endpoints, *stores.Settings, m_services.Geolocation, m_dialogs,
                            HostActionServices{m_services.ProxmoxVe, m_services.PbsHostControl,
                                               m_services.LinuxHostStats, m_services.WindowsHostStats, m_services.Esxi,
                                               *stores.HostSshConfigs}};
    // A kind without a body (a value this version does not know) is shown
    // with its header and a note in the status line.
    const auto body = m_bodies.value(endpoint.Type);
    return std::make_unique<EndpointDetailViewModel>(std::move(endpoint), services, m_routes, body);
}

} // namespace Tollgard::App::Shell

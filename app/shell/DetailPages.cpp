#include "app/shell/DetailPages.h"

#include "app/pages/detail/HostSectionsViewModel.h"
#include "app/pages/detail/EsxiSectionsViewModel.h"
#include "app/pages/detail/ProxmoxSectionsViewModel.h"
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

    m_bodies.insert(EndpointType::ProxmoxVe, [&services](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<ProxmoxVeSectionsViewModel>(
            page, ProxmoxVeSectionServices{services.ProxmoxVe, *services.Stores.GuestDockerConfigs, services.Docker});
    });
    m_bodies.insert(EndpointType::Pbs, [&services](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<PbsSectionsViewModel>(page, services.Pbs);
    });
    m_bodies.insert(EndpointType::Esxi, [&services](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<EsxiSectionsViewModel>(page, services.Esxi);
    });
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

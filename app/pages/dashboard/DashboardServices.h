#pragma once

#include "app/framework/Notices.h"
#include "app/platform/StoreChanges.h"
#include "core/docker/DockerSshService.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/esxi/EsxiSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/WindowsHostStatsSshService.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/settings/IAppSettingsStore.h"
#include "core/tls/ICertificateTrustStore.h"
#include "core/widgets/IHomeScreenWidgetService.h"

namespace Tollgard::App::Pages {

// The services the dashboard polls and reads, all living for the whole
// process.
struct DashboardServices {
    Core::Endpoints::IEndpointStore& Endpoints;
    Core::Settings::IAppSettingsStore& Settings;
    Core::Proxmox::IProxmoxVeService& ProxmoxVe;
    Core::Proxmox::IPbsService& Pbs;
    Core::Docker::IDockerSshService& Docker;
    Core::Host::IHostStatsSshService& LinuxStats;
    Core::Host::IWindowsHostStatsSshService& WindowsStats;
    Core::Esxi::IEsxiSshService& Esxi;
    Core::Rdp::IRdpCertificateProbeService& RdpProbe;
    // The RDP certificate pinned in the editor, under the endpoint id.
    Core::Tls::ICertificateTrustStore& CertificateTrust;
    Core::Widgets::IHomeScreenWidgetService& Widget;
    // Saved or deleted endpoints show at once while the page is visible.
    Platform::StoreChanges& Changes;
    // What closed pages still had to say (the failure of an action that ran on).
    Framework::Notices* Notices = nullptr;
};

} // namespace Tollgard::App::Pages

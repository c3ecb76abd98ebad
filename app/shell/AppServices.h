#pragma once

#include "app/platform/PlatformStubs.h"
#include "app/platform/DeviceStores.h"
#include "core/dyndns/NoIpUpdateCoordinator.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/dyndns/PublicIpProbe.h"
#include "core/ftp/FtpClientService.h"
#include "core/sftp/SftpService.h"
#include "core/diagnostics/DeviceNetworkInfoService.h"
#include "core/diagnostics/PingService.h"
#include "core/diagnostics/TcpPortProbeService.h"
#include "core/diagnostics/TracerouteService.h"
#include "core/diagnostics/WhoisService.h"
#include "core/docker/DockerSshService.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/esxi/EsxiSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/PbsHostControlSshService.h"
#include "core/host/ProcessListSshService.h"
#include "core/host/WindowsHostStatsSshService.h"
#include "core/hyperv/HyperVSshService.h"
#include "core/iis/IisSshService.h"
#include "core/mssql/MssqlSshService.h"
#include "core/network/IpGeolocationService.h"
#include "core/network/WakeOnLanService.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxTicketAuthService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/security/IBiometricAuthService.h"
#include "core/smb/SmbClientService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/SshConnector.h"
#include "core/tls/CertificateInspectionService.h"
#include "core/tls/CertificateProbeService.h"

#include <memory>

namespace Tollgard::App::Shell {

// Every service and store of the application, made once for the whole
// process. Pages receive what they need from here; nothing else creates a
// service. Members are declared in dependency order, so destruction runs in
// the reverse order and no service outlives what it refers to.
class AppServices {
public:
    // Addresses of the public services the application talks to; tests point
    // them at local servers.
    struct PublicServices {
        Core::DynDns::PublicIpProbe::Settings AddressEcho;
        Core::DynDns::NoIpUpdateService::Settings NoIpUpdate;
        Core::Network::IpGeolocationService::Settings Geolocation;
        Core::Diagnostics::WhoisService::Settings Whois;
    };

    AppServices(std::shared_ptr<Core::ISecureStorage> secureStorage, std::shared_ptr<Platform::Preferences> preferences,
                PublicServices publicServices = {});
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The platform's own secure store (the Secret Service on Linux) and
    // preferences file.
    static std::unique_ptr<AppServices> CreateForPlatform();

    // The secure store behind every data store; the shell asks it at start
    // whether it can be used at all.
    std::shared_ptr<Core::ISecureStorage> SecureStorage;
    // Small values of this device (the terminal font size, the theme).
    std::shared_ptr<Platform::Preferences> Preferences;
    Platform::DeviceStores Stores;

    // Dynamic DNS: every SSH connection awaits the coordinator's check first.
    Core::DynDns::PublicIpProbe PublicIp;
    Core::DynDns::NoIpUpdateService NoIpUpdates;
    Core::DynDns::NoIpUpdateCoordinator DynamicDns;

    // The one SSH connector: stored credentials, pinned host keys, and the
    // dynamic-DNS check before every connection.
    Core::Ssh::SshConnector Connector;

    Core::Host::HostStatsSshService LinuxHostStats;
    Core::Host::WindowsHostStatsSshService WindowsHostStats;
    Core::Host::ProcessListSshService LinuxProcesses;
    Core::Host::WindowsProcessListSshService WindowsProcesses;
    Core::Host::PbsHostControlSshService PbsHostControl;
    Core::Docker::DockerSshService Docker;
    Core::HyperV::HyperVSshService HyperV;
    Core::Mssql::MssqlSshService Mssql;
    Core::Iis::IisSshService Iis;
    Core::Esxi::EsxiSshService Esxi;
    Core::Ssh::HostKeyVerificationService HostKeyVerification;

    // Proxmox: one ticket cache for both APIs, so forgetting an endpoint's
    // ticket (after its identity was edited) reaches every page.
    std::shared_ptr<Core::Proxmox::ProxmoxTicketAuthService> ProxmoxTickets;
    Core::Proxmox::ProxmoxVeService ProxmoxVe;
    Core::Proxmox::PbsService Pbs;

    Core::Tls::CertificateProbeService CertificateProbe;
    Core::Tls::CertificateInspectionService CertificateInspection;
    // Every RDP connection: the probe's and the RDP console's.
    std::shared_ptr<Core::Rdp::IRdpConnectionFactory> RdpConnections;
    // The certificate an RDP host presents: the dashboard's reachability
    // test of RDP-only hosts, the editors' trust-on-first-use and the RDP
    // console's trust step.
    Core::Rdp::RdpCertificateProbeService RdpProbe;

    // Device-owner authentication for the application lock (PAM, the
    // account's own password); tests put a scripted one here.
    std::shared_ptr<Core::Security::IBiometricAuthService> Authentication;
    Platform::HomeScreenWidgetService HomeScreenWidget;
    Platform::OrientationLockService OrientationLock;

    Core::Esxi::EsxiConsoleTicketService EsxiConsoleTickets;

    // File transfer tools: FTP/FTPS, SFTP with stored credentials (the SCP
    // upload tool's service too), and SMB2.
    Core::Ftp::FtpClientService Ftp;
    Core::Sftp::SftpService Sftp;
    Core::Smb::SmbClientService Smb;

    // Network tools, which need no stored endpoint; the Wake-on-LAN targets
    // are a store of Stores. The detail page's server location is looked up
    // through Geolocation as well.
    Core::Diagnostics::PingService Ping;
    Core::Diagnostics::TracerouteService Traceroute;
    Core::Diagnostics::WhoisService Whois;
    Core::Diagnostics::TcpPortProbeService PortProbe;
    Core::Diagnostics::DeviceNetworkInfoService DeviceNetwork;
    Core::Network::IpGeolocationService Geolocation;
    Core::Network::WakeOnLanService WakeOnLan;
};

} // namespace Tollgard::App::Shell

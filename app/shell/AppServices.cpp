#include "app/shell/AppServices.h"

#include "app/platform/BiometricAuthService.h"
#include "app/platform/KeychainSecureStorage.h"

namespace Tollgard::App::Shell {

AppServices::AppServices(std::shared_ptr<Core::ISecureStorage> secureStorage,
                         std::shared_ptr<Platform::Preferences> preferences, PublicServices publicServices)
    : SecureStorage(std::move(secureStorage)), Preferences(std::move(preferences)), Stores(SecureStorage, Preferences),
      PublicIp(std::move(publicServices.AddressEcho)), NoIpUpdates(std::move(publicServices.NoIpUpdate)),
      DynamicDns(*Stores.NoIpCredentials, NoIpUpdates, PublicIp, *Stores.NoIpState),
      Connector(*Stores.Credentials, *Stores.HostKeys, &DynamicDns), LinuxHostStats(Connector),
      WindowsHostStats(Connector), LinuxProcesses(Connector), WindowsProcesses(Connector), PbsHostControl(Connector),
      Docker(Connector), HyperV(Connector), Mssql(Connector), Iis(Connector), Esxi(Connector),
      ProxmoxTickets(
          std::make_shared<Core::Proxmox::ProxmoxTicketAuthService>(*Stores.CertificateTrust, *Stores.Credentials)),
      ProxmoxVe(*Stores.CertificateTrust, *Stores.Credentials, {}, ProxmoxTickets),
      Pbs(*Stores.CertificateTrust, *Stores.Credentials, {}, ProxmoxTickets),
      RdpConnections(std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>()), RdpProbe(RdpConnections),
      Authentication(std::make_shared<Platform::BiometricAuthService>()),
      EsxiConsoleTickets(*Stores.Credentials, *Stores.CertificateTrust), Sftp(*Stores.Credentials),
      Whois(std::move(publicServices.Whois)), Geolocation(std::move(publicServices.Geolocation))
{
}

std::unique_ptr<AppServices> AppServices::CreateForPlatform()
{
    return std::make_unique<AppServices>(std::make_shared<Platform::KeychainSecureStorage>(),
                                         std::make_shared<Platform::Preferences>());
}

} // namespace Tollgard::App::Shell

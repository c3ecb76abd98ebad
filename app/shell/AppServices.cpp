#include "app/shell/AppServices.h"

#include "app/platform/BiometricAuthService.h"
#include "app/storage/KeychainSecureStorage.h"

namespace Tollgard::App::Shell {

AppServices::AppServices(std::shared_ptr<Core::ISecureStorage> secureStorage,
                         std::shared_ptr<Storage::Preferences> preferences, PublicServices publicServices)
    : SecureStorage(std::move(secureStorage)),
      Stores(SecureStorage, std::move(preferences)),
      PublicIp(std::move(publicServices.AddressEcho)),
      NoIpUpdates(std::move(publicServices.NoIpUpdate)),
      DynamicDns(*Stores.NoIpCredentials, NoIpUpdates, PublicIp, *Stores.NoIpState),
      LinuxHostStats(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      WindowsHostStats(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      LinuxProcesses(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      WindowsProcesses(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      PbsHostControl(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      Docker(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      HyperV(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      Mssql(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      Iis(*Stores.Credentials, *Stores.HostKeys, DynamicDns),
      Authentication(std::make_shared<Platform::BiometricAuthService>())
{
}

std::unique_ptr<AppServices> AppServices::CreateForPlatform()
{
    return std::make_unique<AppServices>(std::make_shared<Storage::KeychainSecureStorage>(),
                                         std::make_shared<Storage::Preferences>());
}

} // namespace Tollgard::App::Shell

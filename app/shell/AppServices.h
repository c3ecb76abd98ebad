#pragma once

#include "app/platform/PlatformStubs.h"
#include "app/storage/DeviceStores.h"
#include "core/dyndns/NoIpUpdateCoordinator.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/dyndns/PublicIpProbe.h"
#include "core/security/IBiometricAuthService.h"
#include "core/ssh/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/HostStatsSshService.h"
#include "core/ssh/HyperVSshService.h"
#include "core/ssh/IisSshService.h"
#include "core/ssh/MssqlSshService.h"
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
    };

    AppServices(std::shared_ptr<Core::ISecureStorage> secureStorage, std::shared_ptr<Storage::Preferences> preferences,
                PublicServices publicServices = {});
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The platform's own secure store (the Secret Service on Linux) and
    // preferences file.
    static std::unique_ptr<AppServices> CreateForPlatform();

    // The secure store behind every data store; the shell asks it at start
    // whether it can be used at all.
    std::shared_ptr<Core::ISecureStorage> SecureStorage;
    Storage::DeviceStores Stores;

    // Dynamic DNS: every SSH connection awaits the coordinator's check first.
    Core::DynDns::PublicIpProbe PublicIp;
    Core::DynDns::NoIpUpdateService NoIpUpdates;
    Core::DynDns::NoIpUpdateCoordinator DynamicDns;

    Core::Ssh::HostStatsSshService LinuxHostStats;
    Core::Ssh::WindowsHostStatsSshService WindowsHostStats;
    Core::Ssh::ProcessListSshService LinuxProcesses;
    Core::Ssh::WindowsProcessListSshService WindowsProcesses;
    Core::Ssh::PbsHostControlSshService PbsHostControl;
    Core::Ssh::DockerSshService Docker;
    Core::Ssh::HyperVSshService HyperV;
    Core::Ssh::MssqlSshService Mssql;
    Core::Ssh::IisSshService Iis;
    Core::Ssh::HostKeyVerificationService HostKeyVerification;

    Core::Tls::CertificateProbeService CertificateProbe;
    Core::Tls::CertificateInspectionService CertificateInspection;

    // Device-owner authentication for the application lock (PAM, the
    // account's own password); tests put a scripted one here.
    std::shared_ptr<Core::Security::IBiometricAuthService> Authentication;
    Platform::HomeScreenWidgetService HomeScreenWidget;
    Platform::OrientationLockService OrientationLock;
};

} // namespace Tollgard::App::Shell

#pragma once

#include "app/pages/parts/PageRoutes.h"

namespace Tollgard::App::Shell {

class AppShell;

// The shell's side of PageRoutes: each route makes its page through the
// family's router (ConsolePages, EditorPages, ...) and pushes it on the
// current tab's stack. Made before the tab pages that take it; it reaches the
// shell's navigator and routers only when a route is taken.
class ShellRoutes final : public Pages::PageRoutes {
public:
    explicit ShellRoutes(AppShell& shell) : m_shell(shell) {}

    void OpenTab(int tab) override;
    void OpenSearch() override;
    void OpenEndpointDetail(const Core::Endpoints::EndpointConfig& endpoint) override;
    void OpenEndpointEditor(const std::optional<Core::Endpoints::EndpointConfig>& endpoint) override;
    void OpenCredentialManager() override;
    void OpenQuickIdentity() override;
    void OpenSshConsole(const Core::Endpoints::EndpointConfig& endpoint) override;
    void OpenOneOffSshConsole(const Core::Endpoints::EndpointConfig& endpoint,
                              const QString& hostKeyFingerprint) override;
    void OpenRdpConsole(const Core::Endpoints::EndpointConfig& endpoint,
                        const Pages::RdpConsoleRequest& request) override;
    void OpenContainerConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId, const QString& title) override;
    void OpenVirtualMachineConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                                   const QString& title) override;
    void OpenEsxiConsole(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString& vmName) override;
    void OpenDockerContainer(const Core::Endpoints::EndpointConfig& dockerHost, const QString& containerId,
                             const QString& title) override;
    void OpenIisSite(const Core::Endpoints::EndpointConfig& host, const QString& siteName) override;
    void OpenHyperVVm(const Core::Endpoints::EndpointConfig& host, const QUuid& vmId, const QString& vmName) override;
    void OpenEsxiVm(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString& vmName) override;
    void OpenProxmoxGuest(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                          Core::Proxmox::ProxmoxGuestType type, const QString& name) override;
    void OpenProxmoxDisk(const Core::Endpoints::EndpointConfig& node, const QString& devicePath,
                         const QString& modelText) override;
    void OpenTool(Pages::ToolPage tool) override;
    void OpenSftpTool() override;
    void OpenRemoteFilePreview(const QString& fileName, const QByteArray& content) override;
    void OpenBackup() override;
    void OpenNoIpAccount() override;
    void OpenLicences() override;

private:
    AppShell& m_shell;
};

} // namespace Tollgard::App::Shell

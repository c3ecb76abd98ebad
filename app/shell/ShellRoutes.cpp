#include "app/shell/ShellRoutes.h"

#include "app/framework/Navigator.h"
#include "app/shell/AppShell.h"

#include <QPointer>

namespace Tollgard::App::Shell {

using Core::Endpoints::EndpointConfig;

void ShellRoutes::OpenTab(int tab) { m_shell.GetNavigator()->SetCurrentTab(tab); }

void ShellRoutes::OpenSearch() { m_shell.showSearch(); }

void ShellRoutes::OpenEndpointDetail(const EndpointConfig& endpoint)
{
    m_shell.GetNavigator()->Push(m_shell.Details().EndpointDetail(endpoint));
}

void ShellRoutes::OpenEndpointEditor(const std::optional<EndpointConfig>& endpoint)
{
    // After a save or a delete the tab returns to its root: a detail page of
    // an edited or deleted endpoint would show what is no longer stored.
    auto page = m_shell.Editors().EndpointEditor(endpoint);
    QPointer<Framework::Navigator> navigator(m_shell.GetNavigator());
    QObject::connect(page.get(), &Pages::Editors::EndpointEditorViewModel::EndpointAdded, navigator, [navigator] {
        QMetaObject::invokeMethod(
            navigator,
            [navigator] {
                if (navigator) {
                    navigator->PopToRoot();
                }
            },
            Qt::QueuedConnection);
    });
    m_shell.GetNavigator()->Push(std::move(page));
}

void ShellRoutes::OpenCredentialManager() { m_shell.GetNavigator()->Push(m_shell.Editors().CredentialManager()); }

void ShellRoutes::OpenQuickIdentity() { m_shell.GetNavigator()->Push(m_shell.Editors().QuickIdentity({})); }

void ShellRoutes::OpenSshConsole(const EndpointConfig& endpoint)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().SshConsole(endpoint));
}

void ShellRoutes::OpenOneOffSshConsole(const EndpointConfig& endpoint, const QString& hostKeyFingerprint)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().OneOffSshConsole(endpoint, hostKeyFingerprint));
}

void ShellRoutes::OpenRdpConsole(const EndpointConfig& endpoint, const Pages::RdpConsoleRequest& request)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().RdpConsole(endpoint, request));
}

void ShellRoutes::OpenContainerConsole(const EndpointConfig& node, int32_t vmId, const QString& title)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().ContainerConsole(node, vmId, title));
}

void ShellRoutes::OpenVirtualMachineConsole(const EndpointConfig& node, int32_t vmId, const QString& title)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().VirtualMachineConsole(node, vmId, title));
}

void ShellRoutes::OpenEsxiConsole(const EndpointConfig& host, int32_t vmId, const QString& vmName)
{
    m_shell.GetNavigator()->Push(m_shell.Consoles().EsxiConsole(host, vmId, vmName));
}

void ShellRoutes::OpenDockerContainer(const EndpointConfig& dockerHost, const QString& containerId,
                                      const QString& title)
{
    m_shell.GetNavigator()->Push(m_shell.Workloads().DockerContainer(dockerHost, containerId, title));
}

void ShellRoutes::OpenIisSite(const EndpointConfig& host, const QString& siteName)
{
    m_shell.GetNavigator()->Push(m_shell.Workloads().IisSite(host, siteName));
}

void ShellRoutes::OpenHyperVVm(const EndpointConfig& host, const QUuid& vmId, const QString& vmName)
{
    m_shell.GetNavigator()->Push(m_shell.Workloads().HyperVVm(host, vmId, vmName));
}

void ShellRoutes::OpenEsxiVm(const EndpointConfig& host, int32_t vmId, const QString& vmName)
{
    m_shell.GetNavigator()->Push(m_shell.Workloads().EsxiVm(host, vmId, vmName));
}

void ShellRoutes::OpenProxmoxGuest(const EndpointConfig& node, int32_t vmId, Core::Proxmox::ProxmoxGuestType type,
                                   const QString& name)
{
    m_shell.GetNavigator()->Push(m_shell.Proxmox().Guest(node, vmId, type, name));
}

void ShellRoutes::OpenProxmoxDisk(const EndpointConfig& node, const QString& devicePath, const QString&)
{
    m_shell.GetNavigator()->Push(m_shell.Proxmox().Disk(node, devicePath));
}

void ShellRoutes::OpenTool(Pages::ToolPage tool) { m_shell.GetNavigator()->Push(m_shell.Tools().Make(tool)); }

void ShellRoutes::OpenSftpTool() { m_shell.GetNavigator()->Push(m_shell.Tools().SftpTool()); }

void ShellRoutes::OpenRemoteFilePreview(const QString& fileName, const QByteArray& content)
{
    m_shell.GetNavigator()->Push(m_shell.Tools().RemoteFilePreview(fileName, content));
}

void ShellRoutes::OpenBackup() { m_shell.GetNavigator()->Push(m_shell.Settings().Backup()); }

void ShellRoutes::OpenNoIpAccount() { m_shell.GetNavigator()->Push(m_shell.Settings().NoIpAccount()); }

void ShellRoutes::OpenLicences() { m_shell.GetNavigator()->Push(m_shell.Settings().Licences()); }

} // namespace Tollgard::App::Shell

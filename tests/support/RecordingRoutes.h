#pragma once

#include "app/pages/parts/PageRoutes.h"
#include "core/proxmox/ProxmoxGuests.h"

#include <QStringList>

namespace Tollgard::Tests {

// Records every route a page takes, as "route:argument" lines, and opens
// nothing.
class RecordingRoutes final : public App::Pages::PageRoutes {
public:
    QStringList Taken;
    QList<Core::Endpoints::EndpointConfig> Endpoints;
    QList<App::Pages::RdpConsoleRequest> RdpRequests;
    QStringList HostKeyPins;

    void OpenTab(int tab) override { Taken.append(QStringLiteral("tab:%1").arg(tab)); }
    void OpenSearch() override { Taken.append(QStringLiteral("search")); }
    void OpenEndpointDetail(const Core::Endpoints::EndpointConfig& endpoint) override
    {
        Record(QStringLiteral("detail"), endpoint);
    }
    void OpenEndpointEditor(const std::optional<Core::Endpoints::EndpointConfig>& endpoint) override
    {
        if (endpoint) {
            Record(QStringLiteral("editor"), *endpoint);
        } else {
            Taken.append(QStringLiteral("editor:new"));
        }
    }
    void OpenCredentialManager() override { Taken.append(QStringLiteral("credentials")); }
    void OpenQuickIdentity() override { Taken.append(QStringLiteral("quickIdentity")); }
    void OpenSshConsole(const Core::Endpoints::EndpointConfig& endpoint) override
    {
        Record(QStringLiteral("ssh"), endpoint);
    }
    void OpenOneOffSshConsole(const Core::Endpoints::EndpointConfig& endpoint,
                              const QString& hostKeyFingerprint) override
    {
        HostKeyPins.append(hostKeyFingerprint);
        Record(QStringLiteral("ssh"), endpoint);
    }
    void OpenRdpConsole(const Core::Endpoints::EndpointConfig& endpoint,
                        const App::Pages::RdpConsoleRequest& request) override
    {
        RdpRequests.append(request);
        Record(QStringLiteral("rdp"), endpoint);
    }
    void OpenContainerConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId, const QString&) override
    {
        Record(QStringLiteral("container/%1").arg(vmId), node);
    }
    void OpenVirtualMachineConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId, const QString&) override
    {
        Record(QStringLiteral("vm/%1").arg(vmId), node);
    }
    void OpenEsxiConsole(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString&) override
    {
        Record(QStringLiteral("esxi/%1").arg(vmId), host);
    }
    void OpenBackup() override { Taken.append(QStringLiteral("backup")); }
    void OpenNoIpAccount() override { Taken.append(QStringLiteral("noIp")); }
    void OpenLicences() override { Taken.append(QStringLiteral("licences")); }
    void OpenTool(App::Pages::ToolPage tool) override
    {
        Taken.append(QStringLiteral("tool:%1").arg(static_cast<int>(tool)));
    }

    void OpenDockerContainer(const Core::Endpoints::EndpointConfig& dockerHost, const QString& containerId,
                             const QString&) override
    {
        Record(QStringLiteral("docker/%1").arg(containerId), dockerHost);
    }
    void OpenIisSite(const Core::Endpoints::EndpointConfig& host, const QString& siteName) override
    {
        Record(QStringLiteral("iis/%1").arg(siteName), host);
    }
    void OpenHyperVVm(const Core::Endpoints::EndpointConfig& host, const QUuid& vmId, const QString& vmName) override
    {
        Record(QStringLiteral("hyperv/%1/%2").arg(vmId.toString(QUuid::WithoutBraces), vmName), host);
    }
    void OpenEsxiVm(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString&) override
    {
        Record(QStringLiteral("esxiVm/%1").arg(vmId), host);
    }
    void OpenProxmoxGuest(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                          Core::Proxmox::ProxmoxGuestType type, const QString& name) override
    {
        const auto kind = type == Core::Proxmox::ProxmoxGuestType::Lxc ? QStringLiteral("lxc") : QStringLiteral("qemu");
        Record(QStringLiteral("proxmoxGuest/%1/%2/%3").arg(kind).arg(vmId).arg(name), node);
    }
    void OpenProxmoxDisk(const Core::Endpoints::EndpointConfig& node, const QString& devicePath,
                         const QString&) override
    {
        Record(QStringLiteral("proxmoxDisk/%1").arg(devicePath), node);
    }
    void OpenSftpTool() override { Taken.append(QStringLiteral("sftp")); }
    void OpenRemoteFilePreview(const QString& fileName, const QByteArray& content) override
    {
        Taken.append(QStringLiteral("preview:") + fileName);
        Previews.append(content);
    }
    // The content each preview route was given.
    QList<QByteArray> Previews;

private:
    void Record(const QString& route, const Core::Endpoints::EndpointConfig& endpoint)
    {
        Taken.append(route + QLatin1Char(':') + endpoint.DisplayName);
        Endpoints.append(endpoint);
    }
};

} // namespace Tollgard::Tests

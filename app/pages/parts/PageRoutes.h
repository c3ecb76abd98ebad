#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {
enum class ProxmoxGuestType : int32_t;
}

namespace Tollgard::App::Pages {

// How an RDP console is opened: the endpoint's own address, or a Hyper-V
// virtual machine's console through its host (a port override and the VM's
// preconnection blob). No size: the client asks for its window's size.
struct RdpConsoleRequest {
    std::optional<QSize> DesktopSize;
    std::optional<int32_t> PortOverride;
    std::optional<QString> PreconnectionBlob;
    // A one-off endpoint (the quick tools): the certificate the user accepts
    // is trusted for this console page only and never stored, since the
    // endpoint's id is new on every connection and a stored pin would never
    // be read again.
    bool OneOff = false;
};

// The tools tab's pages, one per tile of the tools hub.
enum class ToolPage : int32_t {
    Ping,
    Traceroute,
    Whois,
    PortCheck,
    PortScanner,
    Sftp,
    QuickSsh,
    QuickRdp,
    Certificate,
    DeviceInfo,
    Ftp,
    WakeOnLan,
    Smb,
};

// Every page a page can open, in one place. The shell implements it (making
// each page family through its router, with the services from the process's
// composition) and hands it to the pages that open others; pages never make
// each other and never receive callbacks from their opener. Tests pass a
// recording fake. New pages add their route in their family's section.
class PageRoutes {
public:
    virtual ~PageRoutes() = default;

    // The shell: the three tabs and the search page.
    virtual void OpenTab(int tab) = 0;
    virtual void OpenSearch() = 0;

    // Endpoints: the detail page of one endpoint, and its editor (none: a new
    // endpoint). Pages that show endpoints hear of saves and deletions
    // through the store notifier, not from the editor.
    virtual void OpenEndpointDetail(const Core::Endpoints::EndpointConfig& endpoint) = 0;
    virtual void OpenEndpointEditor(const std::optional<Core::Endpoints::EndpointConfig>& endpoint) = 0;
    virtual void OpenCredentialManager() = 0;
    // The short form that adds an identity; the page that opened it hears of
    // the new identity through the store notifier.
    virtual void OpenQuickIdentity() = 0;

    // Consoles.
    virtual void OpenSshConsole(const Core::Endpoints::EndpointConfig& endpoint) = 0;
    // A terminal to a one-off endpoint (the quick SSH tool) whose host key the
    // user has just confirmed: the console accepts that key only, and the pin
    // lives as long as the console page, never in the host-key store.
    virtual void OpenOneOffSshConsole(const Core::Endpoints::EndpointConfig& endpoint,
                                      const QString& hostKeyFingerprint) = 0;
    virtual void OpenRdpConsole(const Core::Endpoints::EndpointConfig& endpoint, const RdpConsoleRequest& request) = 0;
    virtual void OpenContainerConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                                      const QString& title) = 0;
    virtual void OpenVirtualMachineConsole(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                                           const QString& title) = 0;
    virtual void OpenEsxiConsole(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString& vmName) = 0;

    // Workloads: one Docker container of a Docker host (a Linux host, or a
    // guest's Docker SSH target), one IIS site of a Windows host.
    virtual void OpenDockerContainer(const Core::Endpoints::EndpointConfig& dockerHost, const QString& containerId,
                                     const QString& title) = 0;
    virtual void OpenIisSite(const Core::Endpoints::EndpointConfig& host, const QString& siteName) = 0;
    // One virtual machine of a Hyper-V host, by its id (a name may be shared,
    // and compares without regard to case); the name titles the page.
    virtual void OpenHyperVVm(const Core::Endpoints::EndpointConfig& host, const QUuid& vmId,
                              const QString& vmName) = 0;
    // One virtual machine of an ESXi host, by the id the host gives it; the
    // name is shown until the first poll brings the host's own.
    virtual void OpenEsxiVm(const Core::Endpoints::EndpointConfig& host, int32_t vmId, const QString& vmName) = 0;

    // Proxmox: one guest (a virtual machine or a container) of a Proxmox VE
    // endpoint, by its id; the name titles the page until its first poll.
    virtual void OpenProxmoxGuest(const Core::Endpoints::EndpointConfig& node, int32_t vmId,
                                  Core::Proxmox::ProxmoxGuestType type, const QString& name) = 0;
    // One physical disk of a Proxmox VE node or a Backup Server, by its
    // device path; the model is the one its list showed.
    virtual void OpenProxmoxDisk(const Core::Endpoints::EndpointConfig& node, const QString& devicePath,
                                 const QString& modelText) = 0;

    // Tools: a fresh page of the tool on every opening, nothing carried over
    // from an earlier one.
    virtual void OpenTool(ToolPage tool) = 0;
    // The SFTP tool (also OpenTool(ToolPage::Sftp)).
    virtual void OpenSftpTool() = 0;
    // A remote file's first bytes as text (the file transfer tools).
    virtual void OpenRemoteFilePreview(const QString& fileName, const QByteArray& content) = 0;

    // Settings: the pages the settings tab opens (a fresh one every time).
    virtual void OpenBackup() = 0;
    virtual void OpenNoIpAccount() = 0;
    virtual void OpenLicences() = 0;
};

} // namespace Tollgard::App::Pages

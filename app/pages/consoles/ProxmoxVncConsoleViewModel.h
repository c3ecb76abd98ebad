#pragma once

#include "app/pages/consoles/VncConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

namespace Tollgard::App::Pages {

// The graphical console of one Proxmox VE virtual machine: a VNC ticket, the
// endpoint's pinned certificate and the node's console WebSocket.
class ProxmoxVncConsoleViewModel : public VncConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the guest page")

public:
    ProxmoxVncConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId, const QString& title,
                               Core::Proxmox::IProxmoxVeService& proxmox, Core::Tls::ICertificateTrustStore& trust);

    QCoro::Task<> ConnectAsync() override;

protected:
    // The node endpoint's certificate, which its editor tests.
    bool EditorTakesChangedIdentity() const override { return true; }

private:
    Core::Endpoints::EndpointConfig m_endpoint;
    int32_t m_vmId;
    Core::Proxmox::IProxmoxVeService& m_proxmox;
    Core::Tls::ICertificateTrustStore& m_trust;
};

} // namespace Tollgard::App::Pages

#pragma once

#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

namespace Tollgard::App::Pages {

// The terminal of one Proxmox VE container: a terminal-proxy ticket, the
// endpoint's pinned certificate, and the node's console WebSocket behind the
// terminal web client.
class ProxmoxLxcConsoleViewModel : public TerminalConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the guest page")

public:
    ProxmoxLxcConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId, const QString& title,
                               Core::Proxmox::IProxmoxVeService& proxmox, Core::Tls::ICertificateTrustStore& trust,
                               Platform::Preferences& preferences);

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

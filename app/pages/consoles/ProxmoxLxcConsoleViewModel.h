#pragma once

#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxConsoleSession.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <memory>

namespace Tollgard::App::Pages {

// The terminal of one Proxmox VE container: a terminal-proxy ticket, the
// endpoint's pinned certificate, and the node's console WebSocket behind the
// terminal web client. Each appearing asks for a new ticket and connects a
// new session; each disappearing disposes it.
class ProxmoxLxcConsoleViewModel : public TerminalConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the guest page")

public:
    ProxmoxLxcConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId, const QString& title,
                               Core::Proxmox::IProxmoxVeService& proxmox, Core::Tls::ICertificateTrustStore& trust,
                               Platform::Preferences& preferences);
    ~ProxmoxLxcConsoleViewModel() override;

    QCoro::Task<> ConnectAsync();

    bool HasSession() const override { return m_session != nullptr; }

protected:
    void OnAppearing() override;
    void OnDisappearing() override;
    void WriteToSession(const QString& text) override { m_session->WriteText(text); }
    void ResizeSession(int columns, int rows) override { m_session->Resize(columns, rows); }

private:
    void DisposeSession();

    Core::Endpoints::EndpointConfig m_endpoint;
    int32_t m_vmId;
    Core::Proxmox::IProxmoxVeService& m_proxmox;
    Core::Tls::ICertificateTrustStore& m_trust;
    std::unique_ptr<Core::Proxmox::InteractiveTermProxySession> m_session;
};

} // namespace Tollgard::App::Pages

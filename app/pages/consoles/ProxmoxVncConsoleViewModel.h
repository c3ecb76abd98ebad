#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxConsoleSession.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <memory>
#include <optional>

namespace Tollgard::App::Pages {

// The graphical console of one Proxmox VE virtual machine: the VNC web
// client in the page speaks RFB; the page moves its bytes to and from the
// node's console WebSocket and starts it with the ticket once both the
// client is ready and the session is connected.
class ProxmoxVncConsoleViewModel : public ConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the guest page")

public:
    ProxmoxVncConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId, const QString& title,
                               Core::Proxmox::IProxmoxVeService& proxmox, Core::Tls::ICertificateTrustStore& trust);
    ~ProxmoxVncConsoleViewModel() override;

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/VncConsolePage.qml"));
    }

    QCoro::Task<> ConnectAsync();
    bool HasSession() const { return m_session != nullptr; }

    Q_INVOKABLE void sendCtrlAltDel();
    Q_INVOKABLE void toggleZoom();
    Q_INVOKABLE void rightClick();
    Q_INVOKABLE void leftClick();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;
    void OnRawMessageReceived(const QString& message) override;

private:
    void SendStartIfReady();
    void DisposeSession();

    Core::Endpoints::EndpointConfig m_endpoint;
    int32_t m_vmId;
    Core::Proxmox::IProxmoxVeService& m_proxmox;
    Core::Tls::ICertificateTrustStore& m_trust;
    std::unique_ptr<Core::Proxmox::InteractiveVncSession> m_session;
    std::optional<QString> m_startTicket;
    bool m_clientReady = false;
    quint64 m_sessionSerial = 0;
    quint64 m_currentSerial = 0;
    Framework::Generation m_connects{PageLifetime()};
};

} // namespace Tollgard::App::Pages

#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"

#include <optional>

namespace Tollgard::App::Pages {

// What the two graphical consoles (Proxmox VM, ESXi VM) share: the VNC web
// client speaks the console protocol; the page moves its bytes to and from a
// console WebSocket and starts it with the ticket once both the client is
// ready and the session is connected, whichever comes second. Commands from
// the toolbar go to the client.
class VncConsoleViewModel : public ConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A graphical console's base")

public:
    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/VncConsolePage.qml")); }

    Q_INVOKABLE void sendCtrlAltDel();
    Q_INVOKABLE void toggleZoom();
    Q_INVOKABLE void rightClick();
    Q_INVOKABLE void leftClick();

protected:
    VncConsoleViewModel();

    void OnAppearing() override;
    void OnDisappearing() override;
    void OnRawMessageReceived(const QString& message) override;
    void OnSessionClosed() override;
    // The connected session's ticket waits to start the client.
    void StartWhenReady(const QString& ticket);

private:
    void SendStartIfReady();

    std::optional<QString> m_startTicket;
    // The client has said Ready since the page last appeared: what it sends
    // before that belongs to the session it ran before.
    bool m_clientReady = false;
};

} // namespace Tollgard::App::Pages

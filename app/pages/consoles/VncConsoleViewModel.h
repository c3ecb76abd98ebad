#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/tls/ConsoleWebSocket.h"

#include <memory>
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
    ~VncConsoleViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/VncConsolePage.qml")); }

    // One connect attempt; started by each appearing.
    virtual QCoro::Task<> ConnectAsync() = 0;
    bool HasSession() const { return m_session != nullptr; }

    Q_INVOKABLE void sendCtrlAltDel();
    Q_INVOKABLE void toggleZoom();
    Q_INVOKABLE void rightClick();
    Q_INVOKABLE void leftClick();

protected:
    VncConsoleViewModel();

    void OnAppearing() override;
    void OnDisappearing() override;
    void OnRawMessageReceived(const QString& message) override;

    // A new session's events go to the client while it is the page's; its serial.
    quint64 Watch(Core::Tls::ConsoleWebSocket& session);
    // The connected session becomes the page's (the one before is disposed);
    // the ticket waits to start the client.
    void Adopt(std::unique_ptr<Core::Tls::ConsoleWebSocket> session, quint64 serial, const QString& ticket);

private:
    void SendStartIfReady();
    void DisposeSession();

    std::unique_ptr<Core::Tls::ConsoleWebSocket> m_session;
    std::optional<QString> m_startTicket;
    bool m_clientReady = false;
};

} // namespace Tollgard::App::Pages

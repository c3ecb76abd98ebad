#include "app/pages/consoles/VncConsoleViewModel.h"

#include "app/pages/consoles/ConsoleWebAssets.h"
#include "core/console/ConsoleBridge.h"

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;

VncConsoleViewModel::VncConsoleViewModel() : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("vnc"))) {}

void VncConsoleViewModel::OnAppearing()
{
    RestartClient();
    ConsoleViewModel::OnAppearing();
}

void VncConsoleViewModel::OnDisappearing()
{
    ConsoleViewModel::OnDisappearing();
    m_startTicket.reset();
    m_clientReady = false;
}

void VncConsoleViewModel::OnSessionClosed()
{
    ShowClosed();
    SendToClient(QString::fromLatin1(Bridge::Commands::SessionClosed));
}

void VncConsoleViewModel::StartWhenReady(const QString& ticket)
{
    m_startTicket = ticket;
    SendStartIfReady();
}

void VncConsoleViewModel::SendStartIfReady()
{
    if (m_clientReady && m_startTicket) {
        const QString ticket = *m_startTicket;
        m_startTicket.reset();
        SendToClient(Bridge::StartWithTicket(ticket));
    }
}

void VncConsoleViewModel::sendCtrlAltDel() { SendToClient(QString::fromLatin1(Bridge::Commands::CtrlAltDelVnc)); }

void VncConsoleViewModel::toggleZoom() { SendToClient(QString::fromLatin1(Bridge::Commands::ToggleZoom)); }

void VncConsoleViewModel::rightClick() { SendToClient(QString::fromLatin1(Bridge::Commands::RightClick)); }

void VncConsoleViewModel::leftClick() { SendToClient(QString::fromLatin1(Bridge::Commands::LeftClick)); }

void VncConsoleViewModel::OnRawMessageReceived(const QString& text)
{
    // What is not a well-formed message of a kind this page knows is dropped.
    const auto message = Bridge::Read(text);
    if (!message) {
        return;
    }
    switch (message->Type) {
    case Bridge::MessageType::Ready:
        m_clientReady = true;
        SendStartIfReady();
        break;
    case Bridge::MessageType::Data: {
        const auto bytes = Bridge::DecodeBytes(message->Payload);
        if (bytes && m_clientReady && HasSession()) {
            // The session writes each message whole to its socket at once, so sends keep their order.
            Session()->Write(*bytes);
        }
        break;
    }
    case Bridge::MessageType::Close:
        if (m_clientReady) {
            DisposeSession();
        }
        break;
    case Bridge::MessageType::Status:
        if (message->Word == Bridge::StatusWord::Error) {
            // The web client's own words: nothing more is known of why.
            ShowConnectFailure(Core::Failure(Core::FailureKind::Failed, message->Message.value_or(QString())));
        } else if (message->Word == Bridge::StatusWord::Closed) {
            ShowClosed();
        }
        break;
    default:
        break;
    }
}

} // namespace Tollgard::App::Pages

#include "app/pages/consoles/VncConsoleViewModel.h"

#include "app/pages/consoles/ConsoleWebAssets.h"
#include "core/console/ConsoleBridge.h"

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;
using Core::Tls::ConsoleWebSocket;

VncConsoleViewModel::VncConsoleViewModel() : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("vnc"))) {}

VncConsoleViewModel::~VncConsoleViewModel()
{
    DisposeSession();
}

void VncConsoleViewModel::OnAppearing()
{
    [[maybe_unused]] auto attempt = ConnectAsync();
}

void VncConsoleViewModel::OnDisappearing()
{
    m_connects.Invalidate();
    DisposeSession();
    m_startTicket.reset();
    m_clientReady = false;
}

void VncConsoleViewModel::DisposeSession()
{
    SetCurrentSession(0);
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

quint64 VncConsoleViewModel::Watch(ConsoleWebSocket& session)
{
    const quint64 serial = NextSessionSerial();
    connect(&session, &Core::Console::ConsoleSession::dataReceived, this, [this, serial](const QByteArray& data) {
        if (IsCurrentSession(serial)) {
            SendToClient(Bridge::DataFrame(data));
        }
    });
    connect(&session, &Core::Console::ConsoleSession::stateChanged, this,
            [this, serial](Core::Console::ConsoleSession::State state) {
                if (state == Core::Console::ConsoleSession::State::Closed && IsCurrentSession(serial)) {
                    ShowClosed();
                    SendToClient(QString::fromLatin1(Bridge::Commands::SessionClosed));
                }
            });
    return serial;
}

void VncConsoleViewModel::Adopt(std::unique_ptr<ConsoleWebSocket> session, quint64 serial, const QString& ticket)
{
    DisposeSession();
    m_session = std::move(session);
    SetCurrentSession(serial);
    HideStatus();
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

void VncConsoleViewModel::sendCtrlAltDel()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::CtrlAltDelVnc));
}

void VncConsoleViewModel::toggleZoom()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::ToggleZoom));
}

void VncConsoleViewModel::rightClick()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::RightClick));
}

void VncConsoleViewModel::leftClick()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::LeftClick));
}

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
        if (bytes && m_session) {
            // The session writes each message whole to its socket at once, so sends keep their order.
            m_session->Write(*bytes);
        }
        break;
    }
    case Bridge::MessageType::Close:
        DisposeSession();
        break;
    case Bridge::MessageType::Status:
        if (message->Word == Bridge::StatusWord::Error) {
            ShowFailure(message->Message, false);
        } else if (message->Word == Bridge::StatusWord::Closed) {
            ShowClosed();
        }
        break;
    default:
        break;
    }
}

} // namespace Tollgard::App::Pages

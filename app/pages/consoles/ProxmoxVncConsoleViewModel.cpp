#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ConsoleWebAssets.h"
#include "core/console/ConsoleBridge.h"

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;
using Core::Proxmox::InteractiveVncSession;
using Localization::AppStrings;

namespace {

QString FailureText(const std::optional<QString>& message)
{
    if (message && !message->isEmpty()) {
        return *message;
    }
    return AppStrings::Get(QStringLiteral("console.failed"));
}

} // namespace

ProxmoxVncConsoleViewModel::ProxmoxVncConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title,
                                                       Core::Proxmox::IProxmoxVeService& proxmox,
                                                       Core::Tls::ICertificateTrustStore& trust)
    : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("vnc"))), m_endpoint(std::move(endpoint)), m_vmId(vmId),
      m_proxmox(proxmox), m_trust(trust)
{
    SetTitle(title);
}

ProxmoxVncConsoleViewModel::~ProxmoxVncConsoleViewModel()
{
    DisposeSession();
}

void ProxmoxVncConsoleViewModel::OnAppearing()
{
    [[maybe_unused]] auto attempt = ConnectAsync();
}

void ProxmoxVncConsoleViewModel::OnDisappearing()
{
    m_connects.Invalidate();
    DisposeSession();
    m_startTicket.reset();
    m_clientReady = false;
}

void ProxmoxVncConsoleViewModel::DisposeSession()
{
    m_currentSerial = 0;
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

void ProxmoxVncConsoleViewModel::SendStartIfReady()
{
    if (m_clientReady && m_startTicket) {
        const QString ticket = *m_startTicket;
        m_startTicket.reset();
        SendToClient(Bridge::StartWithTicket(ticket));
    }
}

QCoro::Task<> ProxmoxVncConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowStatus(AppStrings::Get(QStringLiteral("console.connecting")), NeutralColor());

    Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxVncTicket> ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        ticket = co_await m_proxmox.GetVncTicketAsync(std::move(endpoint), m_vmId);
        if (!guard) {
            co_return;
        }
        if (ticket.State != Core::Monitoring::ConnectivityState::Reachable) {
            const bool mismatch = ticket.State == Core::Monitoring::ConnectivityState::TrustMismatch;
            ShowStatus(FailureText(ticket.ErrorMessage), mismatch ? MismatchColor() : FailureColor());
            co_return;
        }
        const QUuid id = m_endpoint.Id;
        pin = co_await m_trust.GetFingerprintAsync(id);
    } catch (const std::exception& error) {
        // A failing store or service: the failure state, never "connecting" left standing.
        if (guard) {
            ShowStatus(FailureText(QString::fromUtf8(error.what())), FailureColor());
        }
        co_return;
    }
    if (!guard) {
        co_return;
    }

    auto session = std::make_unique<InteractiveVncSession>();
    const quint64 serial = ++m_sessionSerial;
    connect(session.get(), &InteractiveVncSession::DataReceived, this, [this, serial](const QByteArray& data) {
        if (serial == m_currentSerial) {
            SendToClient(Bridge::DataFrame(data));
        }
    });
    connect(session.get(), &InteractiveVncSession::Closed, this, [this, serial] {
        if (serial == m_currentSerial) {
            ShowStatus(AppStrings::Get(QStringLiteral("console.closed")), NeutralColor());
            SendToClient(QString::fromLatin1(Bridge::Commands::SessionClosed));
        }
    });

    Core::Proxmox::VncConnectResult result;
    std::optional<QString> raised;
    try {
        const QString url = m_endpoint.Url;
        result = co_await session->ConnectAsync(url, ticket.Data, pin);
    } catch (const std::exception& error) {
        raised = QString::fromUtf8(error.what());
    }
    if (!guard) {
        session->Dispose();
        co_return;
    }
    if (result.Success && !raised) {
        DisposeSession();
        m_session = std::move(session);
        m_currentSerial = serial;
        HideStatus();
        m_startTicket = ticket.Data.Ticket;
        SendStartIfReady();
        co_return;
    }
    session->Dispose();
    if (raised) {
        ShowStatus(FailureText(raised), FailureColor());
    } else {
        ShowStatus(FailureText(result.ErrorMessage), result.CertificateMismatch ? MismatchColor() : FailureColor());
    }
}

void ProxmoxVncConsoleViewModel::sendCtrlAltDel()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::CtrlAltDelVnc));
}

void ProxmoxVncConsoleViewModel::toggleZoom()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::ToggleZoom));
}

void ProxmoxVncConsoleViewModel::rightClick()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::RightClick));
}

void ProxmoxVncConsoleViewModel::leftClick()
{
    SendToClient(QString::fromLatin1(Bridge::Commands::LeftClick));
}

void ProxmoxVncConsoleViewModel::OnRawMessageReceived(const QString& text)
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
            // Sends of one session go out in order: the session writes each
            // message to its socket at once, on this thread.
            [[maybe_unused]] auto sending = m_session->SendAsync(*bytes);
        }
        break;
    }
    case Bridge::MessageType::Close:
        DisposeSession();
        break;
    case Bridge::MessageType::Status:
        if (message->Word == Bridge::StatusWord::Error) {
            ShowStatus(FailureText(message->Message), FailureColor());
        } else if (message->Word == Bridge::StatusWord::Closed) {
            ShowStatus(AppStrings::Get(QStringLiteral("console.closed")), NeutralColor());
        }
        break;
    default:
        break;
    }
}

} // namespace Tollgard::App::Pages

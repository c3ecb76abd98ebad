#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"

namespace Tollgard::App::Pages {

using Core::Proxmox::InteractiveTermProxySession;

ProxmoxLxcConsoleViewModel::ProxmoxLxcConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title,
                                                       Core::Proxmox::IProxmoxVeService& proxmox,
                                                       Core::Tls::ICertificateTrustStore& trust,
                                                       Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_vmId(vmId), m_proxmox(proxmox),
      m_trust(trust)
{
    SetTitle(title);
}

ProxmoxLxcConsoleViewModel::~ProxmoxLxcConsoleViewModel()
{
    DisposeSession();
}

void ProxmoxLxcConsoleViewModel::OnAppearing()
{
    [[maybe_unused]] auto attempt = ConnectAsync();
}

void ProxmoxLxcConsoleViewModel::OnDisappearing()
{
    m_connects.Invalidate();
    DisposeSession();
}

void ProxmoxLxcConsoleViewModel::DisposeSession()
{
    SetCurrentSession(0);
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

QCoro::Task<> ProxmoxLxcConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowConnecting();

    // A failing store or service ends the attempt in the failure state, never
    // with "connecting" left standing.
    Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxTermProxyTicket> ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        ticket = co_await m_proxmox.GetTermProxyTicketAsync(std::move(endpoint), m_vmId);
        if (!guard) {
            co_return;
        }
        if (ticket.State != Core::Monitoring::ConnectivityState::Reachable) {
            ShowFailure(ticket.ErrorMessage, ticket.State == Core::Monitoring::ConnectivityState::TrustMismatch);
            co_return;
        }
        const QUuid id = m_endpoint.Id;
        pin = co_await m_trust.GetFingerprintAsync(id);
    } catch (const std::exception& error) {
        if (guard) {
            ShowFailure(QString::fromUtf8(error.what()), false);
        }
        co_return;
    }
    if (!guard) {
        co_return;
    }

    auto session = std::make_unique<InteractiveTermProxySession>();
    const quint64 serial = NextSessionSerial();
    connect(session.get(), &Core::Console::ConsoleSession::dataReceived, this, [this, serial](const QByteArray& data) {
        if (IsCurrentSession(serial)) {
            SendOutputToJs(data);
        }
    });
    connect(session.get(), &Core::Console::ConsoleSession::stateChanged, this,
            [this, serial](Core::Console::ConsoleSession::State state) {
                if (state == Core::Console::ConsoleSession::State::Closed && IsCurrentSession(serial)) {
                    ShowClosed();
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
        SetCurrentSession(serial);
        HideStatus();
        co_return;
    }
    session->Dispose();
    if (raised) {
        ShowFailure(raised, false);
    } else {
        ShowFailure(result.ErrorMessage, result.CertificateMismatch);
    }
}

} // namespace Tollgard::App::Pages

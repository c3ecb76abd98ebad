#include "app/pages/consoles/SshConsoleViewModel.h"

namespace Tollgard::App::Pages {

SshConsoleViewModel::SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint,
                                         Core::Ssh::ISshConnector& connector, Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_connector(connector)
{
    SetTitle(m_endpoint.DisplayName);
}

SshConsoleViewModel::~SshConsoleViewModel()
{
    DisposeSession();
}

void SshConsoleViewModel::OnAppearing()
{
    [[maybe_unused]] auto attempt = ConnectAsync();
}

void SshConsoleViewModel::OnDisappearing()
{
    m_connects.Invalidate();
    DisposeSession();
}

void SshConsoleViewModel::DisposeSession()
{
    SetCurrentSession(0);
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

QCoro::Task<> SshConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowConnecting();

    auto session = std::make_unique<Core::Ssh::InteractiveSshSession>(m_connector);
    session->EnableFlowControl(HighWatermark, LowWatermark);
    const quint64 serial = NextSessionSerial();
    // Emitted on the session's I/O thread: queued here one event per chunk,
    // so frames reach the client in the order the host sent them.
    connect(session.get(), &Core::Console::ConsoleSession::dataReceived, this,
            [this, serial](const QByteArray& data) {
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

    Core::Ssh::SshConnectResult result;
    std::optional<QString> raised;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        result = co_await session->ConnectAsync(std::move(endpoint), 80, 24);
    } catch (const std::exception& error) {
        // A shell that would not open, a store that failed: the attempt ends
        // in the failure state like any refused connect.
        raised = QString::fromUtf8(error.what());
    }
    if (!guard) {
        // The page went away (or a newer attempt started): this session is
        // nobody's, so it ends here.
        session->Dispose();
        co_return;
    }
    if (result.Client && !raised) {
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
        ShowFailure(result.ErrorMessage, result.State == Core::Monitoring::ConnectivityState::TrustMismatch);
    }
}

} // namespace Tollgard::App::Pages

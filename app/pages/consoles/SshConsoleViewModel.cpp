#include "app/pages/consoles/SshConsoleViewModel.h"

namespace Tollgard::App::Pages {

using Core::Ssh::InteractiveSshSession;

SshConsoleViewModel::SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint,
                                         Core::Ssh::ISshConnector& connector, Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_connector(connector)
{
    SetTitle(m_endpoint.DisplayName);
}

void SshConsoleViewModel::AcknowledgeOutput(qint64 bytes)
{
    static_cast<InteractiveSshSession*>(Session())->Acknowledge(bytes);
}

QCoro::Task<> SshConsoleViewModel::ConnectAsync()
{
    const auto guard = BeginAttempt();
    auto session = std::make_unique<InteractiveSshSession>(m_connector);
    session->EnableFlowControl(HighWatermark, LowWatermark);
    const quint64 serial = Watch(*session);
    ConnectOutcome outcome;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        const Core::Ssh::SshConnectResult result = co_await session->ConnectAsync(std::move(endpoint), 80, 24);
        outcome = {result.Client != nullptr, result.ErrorMessage,
                   result.State == Core::Monitoring::ConnectivityState::TrustMismatch};
    } catch (const std::exception& error) {
        // A shell that would not open, a store that failed: the attempt ends
        // in the failure state like any refused connect.
        outcome = {false, QString::fromUtf8(error.what()), false};
    }
    if (!guard) {
        // The page went away, or a newer attempt started: this session is
        // nobody's. Nothing of the page is touched; it may be gone.
        session->Dispose();
        co_return;
    }
    FinishTerminal(std::move(session), serial, outcome);
}

} // namespace Tollgard::App::Pages

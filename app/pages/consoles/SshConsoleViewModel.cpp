#include "app/pages/consoles/SshConsoleViewModel.h"

namespace Tollgard::App::Pages {

using Core::Ssh::InteractiveSshSession;

SshConsoleViewModel::SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Core::Ssh::ISshConnector& connector,
                                         Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_connector(connector)
{
    SetTitle(m_endpoint.DisplayName);
}

SshConsoleViewModel::SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint,
                                         std::shared_ptr<Core::Ssh::ISshConnector> connector,
                                         Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_ownConnector(std::move(connector)),
      m_connector(*m_ownConnector)
{
    SetTitle(m_endpoint.DisplayName);
}

SshConsoleViewModel::~SshConsoleViewModel() = default;

QCoro::Task<> SshConsoleViewModel::ConnectAsync()
{
    const auto guard = BeginAttempt();
    auto session = std::make_unique<InteractiveSshSession>(m_connector);
    session->EnableFlowControl(HighWatermark, LowWatermark);
    const auto connect = [endpoint = m_endpoint](InteractiveSshSession& shell,
                                                 Core::Async::CancellationToken token) -> QCoro::Task<ConnectOutcome> {
        Core::Endpoints::EndpointConfig target = endpoint;
        const Core::Ssh::SshConnectResult result =
            co_await shell.ConnectAsync(std::move(target), 80, 24, std::move(token));
        if (!result) {
            co_return Core::Fail(result.error());
        }
        co_return ConnectOutcome{};
    };
    co_await ConnectSessionAsync(guard, std::move(session), connect);
}

} // namespace Tollgard::App::Pages

#pragma once

#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/InteractiveSshSession.h"

#include <memory>

namespace Tollgard::App::Pages {

// An interactive SSH terminal for one endpoint: the terminal web client in
// the page, one shell session behind it, connected at 80 x 24 on each appearing.
class SshConsoleViewModel : public TerminalConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the pages that lead to a terminal")

public:
    SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Core::Ssh::ISshConnector& connector,
                        Platform::Preferences& preferences);

    // With a connector of its own (one that keeps a page-scoped pin); the
    // connector keeps itself alive while a connect it started runs.
    SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, std::shared_ptr<Core::Ssh::ISshConnector> connector,
                        Platform::Preferences& preferences);
    ~SshConsoleViewModel() override;

    QCoro::Task<> ConnectAsync() override;

protected:
    // A stored endpoint's key; a one-off connection asks on every connect.
    bool EditorTakesChangedIdentity() const override { return !m_ownConnector; }

private:
    Core::Endpoints::EndpointConfig m_endpoint;
    std::shared_ptr<Core::Ssh::ISshConnector> m_ownConnector;
    Core::Ssh::ISshConnector& m_connector;
};

} // namespace Tollgard::App::Pages

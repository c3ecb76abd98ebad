#pragma once

#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/InteractiveSshSession.h"

namespace Tollgard::App::Pages {

// An interactive SSH terminal for one endpoint: the terminal web client in
// the page, one shell session behind it, connected at 80 x 24 on each appearing.
class SshConsoleViewModel : public TerminalConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the pages that lead to a terminal")

public:
    // Reading pauses once this much output is in the page and not yet drawn,
    // and resumes once the client is down to the low mark: still about
    // twenty milliseconds of drawing, which covers the time the host takes
    // to send again, so a flood does not leave the client idle.
    static constexpr qint64 HighWatermark = 2 * 1024 * 1024;
    static constexpr qint64 LowWatermark = 1024 * 1024;

    SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Core::Ssh::ISshConnector& connector,
                        Platform::Preferences& preferences);

    QCoro::Task<> ConnectAsync() override;

protected:
    void AcknowledgeOutput(qint64 bytes) override;

private:
    Core::Endpoints::EndpointConfig m_endpoint;
    Core::Ssh::ISshConnector& m_connector;
};

} // namespace Tollgard::App::Pages

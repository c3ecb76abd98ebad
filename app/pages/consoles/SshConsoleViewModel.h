#pragma once

#include "app/pages/consoles/TerminalConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/InteractiveSshSession.h"

#include <memory>

namespace Tollgard::App::Pages {

// An interactive SSH terminal for one endpoint: the terminal web client in
// the page, one shell session behind it. Each appearing connects a new
// session at 80 x 24; each disappearing disposes it.
class SshConsoleViewModel : public TerminalConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the pages that lead to a terminal")

public:
    // Reading pauses once this much output is in the page and not yet drawn.
    static constexpr qint64 HighWatermark = 2 * 1024 * 1024;
    static constexpr qint64 LowWatermark = 512 * 1024;

    SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Core::Ssh::ISshConnector& connector,
                        Platform::Preferences& preferences);
    ~SshConsoleViewModel() override;

    // One connect attempt; started by each appearing.
    QCoro::Task<> ConnectAsync();

    bool HasSession() const override { return m_session != nullptr; }

protected:
    void OnAppearing() override;
    void OnDisappearing() override;
    void WriteToSession(const QString& text) override { m_session->WriteText(text); }
    void ResizeSession(int columns, int rows) override { m_session->Resize(columns, rows); }
    void AcknowledgeOutput(qint64 bytes) override { m_session->Acknowledge(bytes); }

private:
    void DisposeSession();

    Core::Endpoints::EndpointConfig m_endpoint;
    Core::Ssh::ISshConnector& m_connector;
    std::unique_ptr<Core::Ssh::InteractiveSshSession> m_session;
};

} // namespace Tollgard::App::Pages

#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/InteractiveSshSession.h"

#include <memory>

namespace Tollgard::App::Platform {
class Preferences;
}

namespace Tollgard::App::Pages {

// An interactive SSH terminal for one endpoint: the terminal web client in
// the page, one shell session behind it. Each appearing connects a new
// session at 80 x 24; each disappearing disposes it.
class SshConsoleViewModel : public ConsoleViewModel {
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

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/SshConsolePage.qml"));
    }

    // One connect attempt; started by each appearing.
    QCoro::Task<> ConnectAsync();

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();

    bool HasSession() const { return m_session != nullptr; }

protected:
    void OnAppearing() override;
    void OnDisappearing() override;
    void OnRawMessageReceived(const QString& message) override;

private:
    void SendOutputToJs(const QByteArray& data);
    void DisposeSession();

    Core::Endpoints::EndpointConfig m_endpoint;
    Core::Ssh::ISshConnector& m_connector;
    Platform::Preferences& m_preferences;
    std::unique_ptr<Core::Ssh::InteractiveSshSession> m_session;
    // Events of a session that is no longer the page's are dropped: queued
    // ones may still arrive after it was disposed.
    quint64 m_sessionSerial = 0;
    quint64 m_currentSerial = 0;
    // Bumped on disappearing, so an attempt that finishes later disposes its own session.
    Framework::Generation m_connects{PageLifetime()};
};

} // namespace Tollgard::App::Pages

#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/platform/PlatformStubs.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/rdp/InteractiveRdpSession.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QByteArrayList>
#include <QSize>
#include <QUuid>

#include <memory>
#include <optional>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Pages {

// The RDP console: IronRDP's web client in the page, and the page as its
// gateway. Each appearing finds the endpoint's identity, probes the server's
// certificate, settles trust in it with the user (first use, or a certificate
// that differs from the pin), makes the session object and hands the client
// its start payload. The client's first data is its RDCleanPath request,
// answered through the native session once that has connected to the server
// and found the accepted certificate; from then on bytes go both ways.
class RdpConsoleViewModel : public ConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the pages that lead to a desktop")
    Q_PROPERTY(bool fullScreen READ IsFullScreen NOTIFY FullScreenChanged)

public:
    struct Services {
        Core::Credentials::ICredentialStore& Credentials;
        Core::Tls::ICertificateTrustStore& Trust;
        Core::Rdp::IRdpCertificateProbeService& Probe;
        std::shared_ptr<Core::Rdp::IRdpConnectionFactory> Connections;
        Framework::DialogService& Dialogs;
        // Optional: held in landscape while the page is shown.
        Platform::IOrientationLockService* OrientationLock = nullptr;
    };

    RdpConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Services services, RdpConsoleRequest options = {});
    ~RdpConsoleViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/RdpConsolePage.qml")); }

    // Where the certificate pin is kept: the endpoint id, or with a port
    // override the id mixed with that port.
    QUuid TrustKey() const;
    // Host and port of the RDP server for this endpoint and override.
    static std::pair<QString, int32_t> Destination(const Core::Endpoints::EndpointConfig& endpoint,
                                                   std::optional<int32_t> portOverride);

    QCoro::Task<> ConnectAsync() override;

    bool IsFullScreen() const { return m_fullScreen; }
    bool IsRelaying() const { return m_cleanPathDone && HasSession(); }

    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void pasteClipboard();
    Q_INVOKABLE void rightClick();
    Q_INVOKABLE void ctrlAltDel();
    Q_INVOKABLE void enterFullScreen();
    Q_INVOKABLE void exitFullScreen();

Q_SIGNALS:
    void FullScreenChanged();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;
    void OnRawMessageReceived(const QString& message) override;
    void OnSessionClosed() override;

private:
    QCoro::Task<> ConnectCoreAsync(Framework::Guard guard);
    QCoro::Task<> HandleCleanPathRequestAsync(QByteArray request);
    void HandleData(const QString& payload);
    void SendStartIfReady();
    void SendDebug(const QString& line);
    // A client message that could not be handled: a debug line and the status.
    void ReportMessageFailure(const QString& type, const QString& message, Core::UserText reason);
    void PasteClipboardToRemote();
    void SetFullScreen(bool on);
    Core::Rdp::InteractiveRdpSession* RdpSession() const;

    Core::Endpoints::EndpointConfig m_endpoint;
    Services m_services;
    RdpConsoleRequest m_options;

    std::optional<QString> m_acceptedFingerprint;
    std::optional<QString> m_startDestination;
    std::optional<QString> m_startUsername;
    std::optional<QString> m_startPassword;
    std::optional<QString> m_credSspUsername;
    std::optional<QString> m_credSspPassword;
    // The client has said Ready since the page last appeared: data and Close
    // before that belong to the session it ran before.
    bool m_clientReady = false;
    bool m_cleanPathDone = false;
    // The server refused the login the client ran, and the line says so: the
    // client's own complaint that follows adds nothing.
    bool m_loginRefused = false;
    // The RDCleanPath exchange is running; data the client sends meanwhile
    // waits for its end.
    bool m_exchangeRunning = false;
    QByteArrayList m_waitingData;
    bool m_fullScreen = false;
    Framework::Generation m_exchanges{PageLifetime()};
};

} // namespace Tollgard::App::Pages

#include "app/pages/consoles/SshConsoleViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ConsoleWebAssets.h"
#include "app/platform/Preferences.h"
#include "core/console/ConsoleBridge.h"

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;
using Localization::AppStrings;

SshConsoleViewModel::SshConsoleViewModel(Core::Endpoints::EndpointConfig endpoint,
                                         Core::Ssh::ISshConnector& connector, Platform::Preferences& preferences)
    : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("terminal"))),
      m_endpoint(std::move(endpoint)),
      m_connector(connector),
      m_preferences(preferences)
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
    m_currentSerial = 0;
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

QCoro::Task<> SshConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowStatus(AppStrings::Get(QStringLiteral("console.connecting")), NeutralColor());

    auto session = std::make_unique<Core::Ssh::InteractiveSshSession>(m_connector);
    session->EnableFlowControl(HighWatermark, LowWatermark);
    const quint64 serial = ++m_sessionSerial;
    // Emitted on the session's I/O thread: queued here one event per chunk,
    // so frames reach the client in the order the host sent them.
    connect(session.get(), &Core::Ssh::InteractiveSshSession::DataReceived, this,
            [this, serial](const QByteArray& data) {
                if (serial == m_currentSerial) {
                    SendOutputToJs(data);
                }
            });
    connect(session.get(), &Core::Ssh::InteractiveSshSession::Closed, this, [this, serial] {
        if (serial == m_currentSerial) {
            ShowStatus(AppStrings::Get(QStringLiteral("console.closed")), NeutralColor());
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
        m_currentSerial = serial;
        HideStatus();
        co_return;
    }
    session->Dispose();
    const bool mismatch = !raised && result.State == Core::Monitoring::ConnectivityState::TrustMismatch;
    QString text = raised ? *raised : result.ErrorMessage.value_or(QString());
    if (text.isEmpty()) {
        text = AppStrings::Get(QStringLiteral("console.failed"));
    }
    ShowStatus(text, mismatch ? MismatchColor() : FailureColor());
}

void SshConsoleViewModel::SendOutputToJs(const QByteArray& data)
{
    SendToClient(Bridge::DataFrame(data));
}

void SshConsoleViewModel::zoomIn()
{
    Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomInScript));
}

void SshConsoleViewModel::zoomOut()
{
    Q_EMIT scriptRequested(QString::fromLatin1(Bridge::ZoomOutScript));
}

void SshConsoleViewModel::OnRawMessageReceived(const QString& text)
{
    const auto message = Bridge::Read(text);
    if (!message) {
        return;
    }
    switch (message->Type) {
    case Bridge::MessageType::Data:
        if (m_session) {
            m_session->Write(message->Payload);
        }
        break;
    case Bridge::MessageType::Resize:
        if (m_session) {
            m_session->Resize(message->Columns, message->Rows);
        }
        break;
    case Bridge::MessageType::Acknowledge:
        if (m_session) {
            m_session->Acknowledge(message->Bytes);
        }
        break;
    case Bridge::MessageType::FontSize:
        try {
            m_preferences.SetInt32(QString::fromLatin1(Bridge::TerminalFontSizeKey), message->Size);
        } catch (const Platform::PreferencesError&) {
            // The size stays what it was; the terminal shows the new one anyway.
        }
        break;
    case Bridge::MessageType::TerminalReady: {
        const QString key = QString::fromLatin1(Bridge::TerminalFontSizeKey);
        std::optional<int32_t> stored;
        if (m_preferences.Contains(key)) {
            stored = m_preferences.GetInt32(key, Bridge::DefaultFontSize);
        }
        SendToClient(Bridge::FontSizeReply(stored));
        break;
    }
    default:
        break;
    }
}

} // namespace Tollgard::App::Pages

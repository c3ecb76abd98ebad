#include "app/pages/consoles/RdpConsoleViewModel.h"

#include "app/framework/DialogService.h"
#include "app/framework/IdentityFlows.h"
#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ConsoleWebAssets.h"
#include "core/console/ConsoleBridge.h"
#include "core/common/ExceptionChainFormatter.h"
#include "core/rdp/RdpLog.h"
#include "core/ssh/SshUrlParser.h"
#include "core/tls/RdpTrustKey.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tollgard::App::Pages {

namespace Bridge = Core::Console::ConsoleBridge;
using Core::ExceptionChainFormatter;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;
using Core::Rdp::InteractiveRdpSession;
using Localization::AppStrings;
using Localization::Text;
namespace Failures = Framework::Failures;

namespace {

// Prefixes of the debug lines for failures, before "Type: message".
constexpr const char* ExchangeFailurePrefix = "RDCleanPath exchange failed: ";
constexpr const char* MessageFailurePrefix = "Client message failed: ";
constexpr const char* EmptyDataNote = "The client sent a data message without bytes; nothing was forwarded.";

} // namespace

RdpConsoleViewModel::RdpConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, Services services,
                                         RdpConsoleRequest options)
    : ConsoleViewModel(ConsoleWebAssetUrl(QStringLiteral("rdp"))), m_endpoint(std::move(endpoint)),
      m_services(std::move(services)), m_options(std::move(options))
{
    SetTitle(m_endpoint.DisplayName);
}

RdpConsoleViewModel::~RdpConsoleViewModel()
{
    // Before this page's members go: the session's log and output end here.
    DisposeSession();
}

QUuid RdpConsoleViewModel::TrustKey() const { return Core::Tls::RdpTrustKey(m_endpoint.Id, m_options.PortOverride); }

std::pair<QString, int32_t> RdpConsoleViewModel::Destination(const Core::Endpoints::EndpointConfig& endpoint,
                                                             std::optional<int32_t> portOverride)
{
    // Only an RDP endpoint's URL names the RDP port; any other kind's port
    // is its SSH or API port.
    const bool rdp = endpoint.Type == EndpointType::WindowsRdp;
    const auto parsed = Core::Ssh::SshUrlParser::ParseHostPort(endpoint.Url, rdp ? 3389 : 22);
    if (portOverride) {
        return {parsed.Host, *portOverride};
    }
    return {parsed.Host, rdp ? parsed.Port : 3389};
}

QCoro::Task<> RdpConsoleViewModel::ConnectAsync()
{
    const auto guard = BeginAttempt();
    try {
        co_await ConnectCoreAsync(guard);
    } catch (const std::exception&) {
        // A store that cannot be read or written, or a probe fault.
        if (guard) {
            ShowEnded(Failures::FromException(std::current_exception()));
        }
    }
}

QCoro::Task<> RdpConsoleViewModel::ConnectCoreAsync(Framework::Guard guard)
{
    const auto& auth = m_endpoint.Auth;
    if (auth.Method != AuthMethod::Identity || !auth.CredentialId) {
        ShowEnded(Failures::Invalid("rdp.identityRequired"));
        co_return;
    }
    const QUuid credentialId = *auth.CredentialId;
    const QList<Core::Credentials::IdentityCredential> identities =
        co_await m_services.Credentials.GetIdentitiesAsync();
    if (!guard) {
        co_return;
    }
    const auto identity = std::find_if(identities.begin(), identities.end(),
                                       [&](const auto& candidate) { return candidate.Id == credentialId; });
    // A stored identity without a user name or password cannot log on; the
    // client would otherwise wait for a start that never comes.
    if (identity == identities.end() || identity->Username.isEmpty() || identity->Password.isEmpty()) {
        ShowEnded(Failures::Invalid("rdp.identityRequired"));
        co_return;
    }

    const auto [host, port] = Destination(m_endpoint, m_options.PortOverride);
    const std::optional<QString> blob = m_options.PreconnectionBlob;
    auto& probes = m_services.Probe;
    Framework::TlsIdentityFlow::Probe probe = [&probes, host, port, blob](Core::Async::CancellationToken token) {
        return probes.ProbeAsync(host, port, token, blob);
    };
    // A quick connection keeps no pin: what was accepted while the page is
    // open stands in for it.
    Framework::PagePin accepted(m_acceptedFingerprint);
    Framework::CertificatePin stored(m_services.Trust, TrustKey());
    Framework::IdentityPin& pin = m_options.OneOff ? static_cast<Framework::IdentityPin&>(accepted) : stored;
    Framework::TlsIdentityFlow flow(m_services.Dialogs);
    const auto outcome = co_await flow.RunAsync(guard, {Text("rdp.action"), host}, std::move(probe), pin);
    if (!guard) {
        co_return;
    }
    if (outcome.Problem) {
        ShowEnded(*outcome.Problem);
        co_return;
    }
    m_acceptedFingerprint = outcome.Fingerprint;

    auto session = std::make_unique<InteractiveRdpSession>(m_services.Connections);
    // Its log reaches the client and the log category: the start-up and what
    // fails, not a line per relayed message.
    session->SetChunkTracing(false);
    const quint64 serial = Watch(*session);
    // A new session: whatever the client said before belongs to the old one.
    m_exchanges.Invalidate();
    m_exchangeRunning = false;
    m_waitingData.clear();
    m_cleanPathDone = false;
    m_loginRefused = false;
    Finish(std::move(session), serial, ConnectOutcome{});

    m_startDestination = Core::Ssh::SshUrlParser::FormatHostPort(host, port);
    m_startUsername = identity->Username;
    m_startPassword = identity->Password;
    if (m_options.PortOverride) {
        m_credSspUsername = identity->Username;
        m_credSspPassword = identity->Password;
    } else {
        m_credSspUsername.reset();
        m_credSspPassword.reset();
    }
    SendStartIfReady();
}

void RdpConsoleViewModel::OnAppearing()
{
    if (m_services.OrientationLock) {
        m_services.OrientationLock->LockLandscape();
    }
    RestartClient();
    ConsoleViewModel::OnAppearing();
}

void RdpConsoleViewModel::OnDisappearing()
{
    if (m_services.OrientationLock) {
        m_services.OrientationLock->Unlock();
    }
    ConsoleViewModel::OnDisappearing();
    SetFullScreen(false);
    m_exchanges.Invalidate();
    m_exchangeRunning = false;
    m_waitingData.clear();
    m_startDestination.reset();
    m_startUsername.reset();
    m_startPassword.reset();
    m_credSspUsername.reset();
    m_credSspPassword.reset();
    m_clientReady = false;
    m_cleanPathDone = false;
}

void RdpConsoleViewModel::SendStartIfReady()
{
    if (!m_clientReady || !m_startDestination || !m_startUsername || !m_startPassword) {
        return;
    }
    Bridge::RdpStart start{*m_startDestination, *m_startUsername, *m_startPassword, std::nullopt, std::nullopt};
    if (m_options.DesktopSize) {
        start.Width = m_options.DesktopSize->width();
        start.Height = m_options.DesktopSize->height();
    }
    // Once per payload: a later Ready waits for the next connect.
    m_startDestination.reset();
    m_startUsername.reset();
    m_startPassword.reset();
    SendToClient(Bridge::StartRdp(start));
}

void RdpConsoleViewModel::SendDebug(const QString& line)
{
    // The RDCleanPath exchange logs from whatever thread its step runs on.
    qCDebug(rdpLog).noquote() << line;
    QMetaObject::invokeMethod(
        this, [this, line] { SendToClient(Bridge::Debug(line)); }, Qt::QueuedConnection);
}

void RdpConsoleViewModel::ReportMessageFailure(const QString& type, const QString& message, Core::UserText reason)
{
    qCInfo(rdpLog).noquote() << "client message failed:" << type;
    // The client's debug line keeps the English; the page says it in the
    // user's language.
    SendDebug(QLatin1StringView(MessageFailurePrefix) + type +
              QLatin1StringView(ExceptionChainFormatter::TypeSeparator) + message);
    ShowFailure(Failures::FromKind(Framework::Outcome::ProtocolError, message, std::move(reason), Text("rdp.action")));
}

void RdpConsoleViewModel::OnRawMessageReceived(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const auto message = Bridge::Read(text);
    if (!message) {
        // Say why, when it is not a message at all or a known kind without
        // its members; an unknown kind is left alone.
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject()) {
            if (parse.error != QJsonParseError::NoError) {
                ReportMessageFailure(QStringLiteral("JsonException"), parse.errorString(),
                                     Core::UserText::Reason("rdp.client.notJson", {parse.errorString()}));
            } else {
                ReportMessageFailure(QStringLiteral("JsonException"),
                                     QStringLiteral("The client message is not a JSON object."),
                                     Core::UserText::Reason("rdp.client.notJsonObject"));
            }
            return;
        }
        // The kinds this page acts on; a message of one of them lacked its members.
        using Kind = Bridge::MessageType;
        const QString type = document.object().value(QLatin1StringView("t")).toString();
        const std::optional<Kind> kind = Bridge::TypeOf(type);
        constexpr Kind handled[] = {Kind::Ready,           Kind::Data,        Kind::Close, Kind::Status,
                                    Kind::RemoteClipboard, Kind::PasteRequest};
        if (kind && std::find(std::begin(handled), std::end(handled), *kind) != std::end(handled)) {
            ReportMessageFailure(
                QStringLiteral("FormatError"),
                QStringLiteral("The client message \"%1\" lacks a member or has one of the wrong kind.").arg(type),
                Core::UserText::Reason("rdp.client.lacksMember", {type}));
        }
        return;
    }
    switch (message->Type) {
    case Bridge::MessageType::Ready:
        m_clientReady = true;
        SendStartIfReady();
        break;
    case Bridge::MessageType::Data:
        HandleData(message->Payload);
        break;
    case Bridge::MessageType::Close:
        if (!m_clientReady) {
            // The client's run before the page was covered closing its socket.
            break;
        }
        m_exchanges.Invalidate();
        m_exchangeRunning = false;
        m_waitingData.clear();
        DisposeSession();
        break;
    case Bridge::MessageType::Status:
        if (message->Word == Bridge::StatusWord::Error) {
            // The client library's own line (English, with its source
            // position) is for the log; the page says what failed.
            qCInfo(rdpLog).noquote() << "the client reported an error:" << message->Message.value_or(QString());
            if (!m_loginRefused) {
                ShowEnded(Failures::FromKind(Framework::Outcome::Failed, std::nullopt, Text("rdp.action")));
            }
        } else if (message->Word == Bridge::StatusWord::Closed) {
            EndLive();
            ShowStatus(Text("rdp.closed"), Theme::Tone::Neutral);
        }
        break;
    case Bridge::MessageType::RemoteClipboard:
        if (auto* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(message->Payload);
        }
        break;
    case Bridge::MessageType::PasteRequest:
        PasteClipboardToRemote();
        break;
    default:
        break;
    }
}

void RdpConsoleViewModel::HandleData(const QString& payload)
{
    const auto bytes = Bridge::DecodeBytes(payload);
    if (!bytes) {
        ReportMessageFailure(QStringLiteral("FormatError"), QStringLiteral("The data is not valid Base64."),
                             Core::UserText::Reason("rdp.client.notBase64"));
        return;
    }
    if (bytes->isEmpty()) {
        SendDebug(QLatin1StringView(EmptyDataNote));
        return;
    }
    if (!HasSession() || !m_clientReady) {
        // Before the connect made a session, after the client closed it, or
        // left over from the client's run before the page was covered.
        return;
    }
    if (m_cleanPathDone) {
        // Written in call order, not awaited: a slow server never holds up
        // the next client message.
        RdpSession()->Write(*bytes);
        return;
    }
    if (m_exchangeRunning) {
        // The client does not wait for the response: keep its order.
        m_waitingData.append(*bytes);
        return;
    }
    Run(HandleCleanPathRequestAsync(*bytes));
}

QCoro::Task<> RdpConsoleViewModel::HandleCleanPathRequestAsync(QByteArray request)
{
    InteractiveRdpSession* session = RdpSession();
    if (!session) {
        co_return;
    }
    const auto guard = m_exchanges.Next();
    m_exchangeRunning = true;
    Core::Rdp::RdpHandshakeResult result;
    std::exception_ptr thrown;
    try {
        const std::optional<QString> pin = m_acceptedFingerprint;
        const std::optional<QString> blob = m_options.PreconnectionBlob;
        const std::optional<QString> user = m_credSspUsername;
        const std::optional<QString> password = m_credSspPassword;
        // The page may be gone when a late log line comes; the session
        // silences its log when disposed, which the page does first.
        InteractiveRdpSession::Log log = [this](const QString& line) { SendDebug(line); };
        result = co_await session->PerformCleanPathHandshakeAsync(request, pin, Core::Async::CancellationToken::None(),
                                                                  std::move(log), blob, user, password);
    } catch (const std::exception& error) {
        qCInfo(rdpLog).noquote() << "RDCleanPath exchange failed:" << ExceptionChainFormatter::Describe(error);
        if (guard) {
            SendDebug(QLatin1StringView(ExchangeFailurePrefix) + ExceptionChainFormatter::TypeName(error) +
                      QLatin1StringView(ExceptionChainFormatter::TypeSeparator) +
                      ExceptionChainFormatter::Message(error));
            thrown = std::current_exception();
        }
    }
    if (!guard) {
        // The page left, the client closed the session, or a new one replaced it.
        co_return;
    }
    m_exchangeRunning = false;
    const QByteArrayList waiting = std::exchange(m_waitingData, {});
    const QString host = Destination(m_endpoint, m_options.PortOverride).first;
    if (thrown) {
        auto failure = Failures::FromException(thrown);
        failure.Action = Text("rdp.action");
        failure.Host = host;
        ShowEnded(failure);
        co_return;
    }
    if (!result) {
        ShowEnded(Framework::Failure(result.error(), Text("rdp.action"), host));
        co_return;
    }
    m_cleanPathDone = true;
    OnSessionOutput(*result);
    for (const QByteArray& bytes : waiting) {
        RdpSession()->Write(bytes);
    }
}

void RdpConsoleViewModel::OnSessionClosed()
{
    const InteractiveRdpSession* session = RdpSession();
    const auto refusal = session ? session->LoginRefusal() : std::nullopt;
    if (refusal) {
        m_loginRefused = true;
        ShowEnded(
            Framework::Failure(*refusal, Text("rdp.action"), Destination(m_endpoint, m_options.PortOverride).first));
    } else {
        ShowStatus(Text("rdp.closed"), Theme::Tone::Neutral);
    }
    SendToClient(QString::fromLatin1(Bridge::Commands::SessionClosed));
}

void RdpConsoleViewModel::PasteClipboardToRemote()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty()) {
        SendToClient(Bridge::Paste(text));
    }
}

InteractiveRdpSession* RdpConsoleViewModel::RdpSession() const
{
    return static_cast<InteractiveRdpSession*>(Session());
}

void RdpConsoleViewModel::resetZoom() { SendToClient(QString::fromLatin1(Bridge::Commands::ToggleZoom)); }

void RdpConsoleViewModel::pasteClipboard() { PasteClipboardToRemote(); }

void RdpConsoleViewModel::rightClick() { SendToClient(QString::fromLatin1(Bridge::Commands::RightClick)); }

void RdpConsoleViewModel::ctrlAltDel() { SendToClient(QString::fromLatin1(Bridge::Commands::CtrlAltDelRdp)); }

void RdpConsoleViewModel::enterFullScreen() { SetFullScreen(true); }

void RdpConsoleViewModel::exitFullScreen() { SetFullScreen(false); }

void RdpConsoleViewModel::SetFullScreen(bool on)
{
    if (m_fullScreen != on) {
        m_fullScreen = on;
        Q_EMIT FullScreenChanged();
    }
}

} // namespace Tollgard::App::Pages

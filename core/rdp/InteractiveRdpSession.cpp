#include "core/rdp/InteractiveRdpSession.h"

#include "core/rdp/RdpTexts.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/rdp/CredSspClient.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/rdp/RdpCleanPathCodec.h"
#include "core/common/ExceptionChainFormatter.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpLog.h"
#include "core/rdp/RdpPreconnection.h"
#include "core/rdp/Der.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/CertificateTrust.h"
#include "core/tls/X509Reader.h"

#include <QPointer>

namespace Tollgard::Core::Rdp {

namespace {

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// The start-up reaches the server; only its certificate check and the
// bridge's own sign-in happen at a later stage.
tl::unexpected<Failure> Failed(QString message, FailureKind kind, std::optional<UserText> statement = std::nullopt,
                               FailureStage stage = FailureStage::Connect)
{
    return Fail(Failure(kind, std::move(message), std::move(statement), stage));
}

struct StartUpInputs {
    std::shared_ptr<IRdpConnectionFactory> factory;
    RdCleanPathRequest request;
    QString host;
    int32_t port = 0;
    std::optional<QString> pinnedFingerprint;
    std::optional<QString> blob;
    std::optional<QString> userName;
    std::optional<QString> password;
    InteractiveRdpSession::Log log;
};

struct StartUpOutcome {
    RdpHandshakeResult result;
    std::shared_ptr<IRdpConnection> connection; // set only on success
    // The confirm the client is given (on the ordinary path, the server's).
    QByteArray confirm;
};

// Shared between the start-up and the certificate check it hands over.
struct MismatchCapture {
    bool mismatch = false;
    std::optional<QString> observed;
};

QList<QByteArray> BuildCertChainDer(const QSslCertificate& server, const QList<QSslCertificate>& sent)
{
    QList<QByteArray> chain;
    for (const QSslCertificate& certificate : Tls::X509Reader::BuildChain(server, sent)) {
        chain.append(certificate.toDer());
    }
    if (chain.isEmpty()) {
        chain.append(server.toDer());
    }
    return chain;
}

// A confirm whose RDP_NEG_RSP selected CredSSP now says PROTOCOL_SSL: the
// bridge has done CredSSP, and the web client must go on as after plain TLS.
QByteArray RewriteConfirm(const QByteArray& frame, bool& rewritten)
{
    rewritten = false;
    if (frame.size() != 19 || static_cast<quint8>(frame[11]) != 0x02) {
        return frame;
    }
    QByteArray copy = frame;
    copy[15] = 0x01;
    copy[16] = 0x00;
    copy[17] = 0x00;
    copy[18] = 0x00;
    rewritten = true;
    return copy;
}

// Every step of the start-up, apart from the session: whatever happens to the
// session meanwhile, this touches only its own inputs.
QCoro::Task<StartUpOutcome> RunStartUpAsync(StartUpInputs in, Async::CancellationToken callerToken,
                                            Async::CancellationToken lifetimeToken)
{
    auto log = [&in](const QString& line) {
        if (in.log) {
            in.log(line);
        }
    };
    auto deadline = Async::CancellationTokenSource::CreateLinked({callerToken, lifetimeToken});
    deadline.CancelAfter(InteractiveRdpSession::HandshakeTimeout);
    const Async::CancellationToken token = deadline.Token();

    auto capture = std::make_shared<MismatchCapture>();
    const std::optional<QString> pin = in.pinnedFingerprint;
    const RdpCertificateCheck check = [capture, pin](const QSslCertificate& presented) {
        if (Tls::CertificateTrust::IsTrusted(pin, presented)) {
            return true;
        }
        capture->mismatch = true;
        capture->observed = presented.isNull() ? QString() : Tls::CertificateFingerprint::Compute(presented);
        return false;
    };

    std::shared_ptr<IRdpConnection> connection;
    auto fail = [&connection](RdpHandshakeResult result) {
        if (connection) {
            connection->Dispose();
        }
        return StartUpOutcome{std::move(result), nullptr};
    };

    try {
        log(QStringLiteral("RDP: connecting to %1 port %2").arg(in.host).arg(in.port));
        connection = co_await in.factory->ConnectAsync(in.host, in.port, token);
        log(QStringLiteral("RDP: TCP connection open"));

        const bool withBlob = in.blob && !in.blob->isEmpty();
        if (withBlob) {
            const QByteArray pdu = RdpPreconnectionPdu::BuildV2(*in.blob, 0);
            log(QStringLiteral("RDP: preconnection PDU, %1 bytes, blob %2").arg(pdu.size()).arg(*in.blob));
            co_await connection->Stream().WriteAsync(pdu, token);
        }
        *capture = MismatchCapture{};

        QByteArray confirm;
        QSslCertificate certificate;
        if (withBlob) {
            log(QStringLiteral("RDP: TLS handshake with the console listener starts"));
            certificate = co_await connection->UpgradeToTlsAsync(in.host, check, token);
            log(QStringLiteral("RDP: TLS established"));
            if (!in.userName || in.userName->isEmpty() || !in.password) {
                co_return fail(Fail(
                    Failure(FailureKind::InvalidInput, UserText::Of("rdp.credentialsRequired"), FailureStage::Login)));
            }
            log(QStringLiteral("RDP: CredSSP starts"));
            const QByteArray publicKey = SubjectPublicKeyBytes(certificate);
            CredSsp::CredSspClient credSsp;
            const CredSsp::CredSspResult credSspResult = co_await credSsp.AuthenticateAsync(
                connection->Stream(), publicKey, QString(), *in.userName, *in.password, token, in.log);
            if (!credSspResult) {
                log(QStringLiteral("RDP: CredSSP failed: ") + credSspResult.error().Message);
                co_return fail(Fail(credSspResult.error()));
            }
            log(QStringLiteral("RDP: X.224 request inside TLS, %1 bytes").arg(in.request.X224ConnectionRequest.size()));
            co_await connection->Stream().WriteAsync(in.request.X224ConnectionRequest, token);
            log(QStringLiteral("RDP: waiting for the X.224 response"));
            const QByteArray frame = co_await ReadTpktFrameAsync(connection->Stream(), token);
            log(QStringLiteral("RDP: X.224 response, %1 bytes: %2").arg(frame.size()).arg(Hex(frame)));
            bool rewritten = false;
            confirm = RewriteConfirm(frame, rewritten);
            if (rewritten) {
                log(QStringLiteral("RDP: selected protocol rewritten to TLS"));
            }
        } else {
            log(QStringLiteral("RDP: X.224 request, %1 bytes").arg(in.request.X224ConnectionRequest.size()));
            co_await connection->Stream().WriteAsync(in.request.X224ConnectionRequest, token);
            log(QStringLiteral("RDP: waiting for the X.224 response"));
            confirm = co_await ReadTpktFrameAsync(connection->Stream(), token);
            log(QStringLiteral("RDP: X.224 response, %1 bytes").arg(confirm.size()));
            log(QStringLiteral("RDP: TLS handshake starts"));
            certificate = co_await connection->UpgradeToTlsAsync(in.host, check, token);
            log(QStringLiteral("RDP: TLS established"));
        }

        log(QStringLiteral("RDP: building the RDCleanPath response"));
        const QList<QByteArray> chain = BuildCertChainDer(certificate, connection->PeerCertificateChain());
        const QByteArray response = RdpCleanPathCodec::BuildResponse(confirm, chain, in.host);
        log(QStringLiteral("RDP: RDCleanPath response, %1 bytes").arg(response.size()));
        co_return StartUpOutcome{response, connection, confirm};
    } catch (const RdpTlsCertificateRejectedException& error) {
        if (capture->mismatch) {
            log(QStringLiteral("RDP: the server's certificate does not match the pin"));
            const QString observed = capture->observed.value_or(QString());
            const QString pinned = in.pinnedFingerprint.value_or(QString());
            co_return fail(Fail(PinMismatchFailure(pinned, observed)));
        }
        const QString description = ExceptionChainFormatter::Describe(error);
        log(QStringLiteral("RDP start-up failed: ") + description);
        co_return fail(Failed(error.Message(), FailureKind::ProtocolError, error.Statement()));
    } catch (const IoError& error) {
        const QString description = ExceptionChainFormatter::Describe(error);
        log(QStringLiteral("RDP start-up failed: ") + description);
        co_return fail(Fail(Failure::Of(error, FailureStage::Connect)));
    } catch (const Async::OperationCanceledError& error) {
        const QString description = ExceptionChainFormatter::Describe(error);
        log(QStringLiteral("RDP start-up failed: ") + description);
        if (!callerToken.IsCancellationRequested() && !lifetimeToken.IsCancellationRequested()) {
            co_return fail(Failed(
                RdpTexts::StartUpTimedOut(
                    std::chrono::duration_cast<std::chrono::seconds>(InteractiveRdpSession::HandshakeTimeout).count(),
                    description),
                FailureKind::TimedOut));
        }
        co_return fail(Failed(description, FailureKind::Cancelled));
    } catch (const Error& error) {
        // A reply that is not what the protocol allows (a DER violation, an
        // NTLM message that is not one): its own kind and reason.
        log(QStringLiteral("RDP start-up failed: ") + ExceptionChainFormatter::Describe(error));
        co_return fail(Fail(Failure::Of(error, FailureStage::Connect)));
    } catch (const std::exception& error) {
        log(QStringLiteral("RDP start-up failed: ") + ExceptionChainFormatter::Describe(error));
        co_return fail(Failed(ExceptionChainFormatter::Message(error), FailureKind::Failed));
    }
}

} // namespace

InteractiveRdpSession::InteractiveRdpSession(std::shared_ptr<IRdpConnectionFactory> factory, QObject* parent)
    : Console::ConsoleSession(parent), m_factory(std::move(factory))
{
}

InteractiveRdpSession::~InteractiveRdpSession() { Dispose(); }

void InteractiveRdpSession::WriteLog(const QString& line) const
{
    if (m_log) {
        m_log(line);
    }
}

std::pair<QString, int32_t> InteractiveRdpSession::ParseDestination(const QString& destination)
{
    const qsizetype colon = destination.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int32_t port = colon < 0 ? 0 : destination.mid(colon + 1).toInt(&ok, 10);
    if (colon < 0 || !ok) {
        throw FormatError(FailureKind::InvalidInput, RdpTexts::InvalidDestination(destination),
                          UserText::Of("rdp.invalidDestination", {destination}));
    }
    return {destination.left(colon), port};
}

QCoro::Task<RdpHandshakeResult> InteractiveRdpSession::PerformCleanPathHandshakeAsync(
    QByteArray request, std::optional<QString> pinnedFingerprint, Async::CancellationToken token, Log log,
    std::optional<QString> preconnectionBlob, std::optional<QString> userName, std::optional<QString> password)
{
    if (m_started || m_disposed) {
        // A second client message while the first is being answered (or
        // later) must not open a second connection.
        if (log) {
            log(QStringLiteral("RDP: start-up already requested; message ignored"));
        }
        co_return Failed(RdpTexts::AlreadyStarted(), FailureKind::Failed, UserText::Reason("rdp.alreadyStarted"));
    }
    m_started = true;
    const QPointer<InteractiveRdpSession> alive(this);
    // Handlers of the state change may dispose or even destroy the session.
    SetState(State::Connecting);
    if (!alive || m_disposed) {
        co_return Failed(RdpTexts::SessionClosed(), FailureKind::Cancelled);
    }
    if (log) {
        m_log = [open = m_logOpen, log](const QString& line) {
            if (*open) {
                log(line);
            }
        };
    }
    log = m_log;
    // Only the length: the request may carry the client's proxyAuth token.
    WriteLog(QStringLiteral("RDP: RDCleanPath request, %1 bytes").arg(request.size()));

    RdCleanPathRequest parsed;
    try {
        parsed = RdpCleanPathCodec::ParseRequest(request);
    } catch (const FormatError& error) {
        WriteLog(QStringLiteral("RDP: unreadable request: ") + ExceptionChainFormatter::Describe(error));
        SetState(State::Closed);
        co_return Failed(RdpTexts::RequestInvalid(error.Message()), FailureKind::ProtocolError,
                         UserText::Reason("rdp.request.invalid"));
    } catch (const DerContentError& error) {
        WriteLog(QStringLiteral("RDP: unreadable request: ") + ExceptionChainFormatter::Describe(error));
        SetState(State::Closed);
        co_return Failed(RdpTexts::RequestInvalid(error.Message()), FailureKind::ProtocolError,
                         UserText::Reason("rdp.request.invalid"));
    }
    // Only the length: the request's routing cookie carries the user name.
    WriteLog(QStringLiteral("RDP: destination %1, X.224 request %2 bytes")
                 .arg(parsed.Destination)
                 .arg(parsed.X224ConnectionRequest.size()));
    std::pair<QString, int32_t> hostPort;
    try {
        hostPort = ParseDestination(parsed.Destination);
    } catch (const FormatError&) {
        SetState(State::Closed);
        throw;
    }
    const auto& [host, port] = hostPort;

    StartUpInputs inputs{m_factory, parsed, host, port, pinnedFingerprint, preconnectionBlob, userName, password, log};
    const bool preconnection = preconnectionBlob && !preconnectionBlob->isEmpty();
    const Async::CancellationToken lifetime = m_lifetime.Token();
    StartUpOutcome outcome = co_await RunStartUpAsync(std::move(inputs), token, lifetime);
    if (!alive || m_disposed) {
        if (outcome.connection) {
            outcome.connection->Dispose();
        }
        co_return Failed(RdpTexts::SessionClosed(), FailureKind::Cancelled);
    }
    if (!outcome.connection) {
        qCInfo(rdpLog).noquote() << "start-up to" << parsed.Destination << "failed:" << outcome.result.error().Message;
        SetState(State::Closed);
        co_return outcome.result;
    }
    m_preconnectionMode = preconnection;
    m_firstMessagePatchPending = preconnection;
    // On the Hyper-V path the bridge ran CredSSP itself; otherwise the
    // client runs it through the relay, which follows it for a refusal.
    if (!preconnection) {
        m_loginWatch.emplace(outcome.confirm);
    }
    m_connection = outcome.connection;
    m_relayCancellation.emplace();
    SetState(State::Open);
    if (!alive || m_disposed) {
        outcome.connection->Dispose();
        co_return Failed(RdpTexts::SessionClosed(), FailureKind::Cancelled);
    }
    // The relay runs on its own; its task is not kept, it ends by itself.
    RunReceiveLoopAsync(m_connection, alive, m_relayCancellation->Token(), m_log, m_chunkTracing);
    co_return outcome.result;
}

QCoro::Task<> InteractiveRdpSession::SendAsync(QByteArray data, Async::CancellationToken token)
{
    if (m_disposed || !m_connection) {
        co_return;
    }
    if (m_preconnectionMode && m_firstMessagePatchPending) {
        m_firstMessagePatchPending = false;
        const qsizetype before = data.size();
        data = McsConnectInitialPatcher::StripClientNetworkChannels(data);
        WriteLog(QStringLiteral("RDP: first client message patched, %1 bytes before, %2 after")
                     .arg(before)
                     .arg(data.size()));
    }
    if (m_loginWatch) {
        m_loginWatch->FromClient(data);
    }
    const std::shared_ptr<IRdpConnection> connection = m_connection;
    const Log log = m_log;
    const QPointer<InteractiveRdpSession> alive(this);
    const qsizetype size = data.size();
    try {
        // The message is queued before the first suspension, so calls keep
        // their order even when nobody awaits them.
        co_await connection->Stream().WriteAsync(data, token);
    } catch (const std::exception& error) {
        if (!alive || m_disposed) {
            co_return;
        }
        if (log) {
            log(QStringLiteral("RDP: write failed: ") + ExceptionChainFormatter::Describe(error));
        }
        throw;
    }
    if (alive && !m_disposed && log && m_chunkTracing) {
        log(QStringLiteral("RDP: %1 bytes written").arg(size));
    }
}

QCoro::Task<> InteractiveRdpSession::RunReceiveLoopAsync(std::shared_ptr<IRdpConnection> connection,
                                                         QPointer<InteractiveRdpSession> session,
                                                         Async::CancellationToken token, Log log, bool traceChunks)
{
    auto write = [&log](const QString& line) {
        if (log) {
            log(line);
        }
    };
    while (!token.IsCancellationRequested()) {
        QByteArray chunk;
        try {
            // All that the socket holds at once: one signal and one frame
            // for the page per wake-up, however many records arrived.
            chunk = co_await connection->Stream().ReadAvailableAsync(token);
        } catch (const Async::OperationCanceledError&) {
            co_return;
        } catch (const std::exception& error) {
            if (token.IsCancellationRequested() || !session) {
                co_return;
            }
            write(QStringLiteral("RDP relay: read failed: ") + ExceptionChainFormatter::Describe(error));
            session->NoteServerClosed();
            session->SetState(State::Closed);
            co_return;
        }
        if (token.IsCancellationRequested() || !session) {
            co_return;
        }
        if (traceChunks && log) {
            write(QStringLiteral("RDP relay: %1 bytes from the server").arg(chunk.size()));
        }
        if (chunk.isEmpty()) {
            write(QStringLiteral("RDP relay: the server closed the connection"));
            session->NoteServerClosed();
            session->SetState(State::Closed);
            co_return;
        }
        if (session->m_loginWatch) {
            session->m_loginWatch->FromServer(chunk);
        }
        try {
            emit session->dataReceived(chunk);
        } catch (const std::exception& error) {
            write(QStringLiteral("RDP relay: a receiver failed: ") + ExceptionChainFormatter::Describe(error));
            if (session && !token.IsCancellationRequested()) {
                session->SetState(State::Closed);
            }
            co_return;
        }
    }
}

void InteractiveRdpSession::NoteServerClosed()
{
    if (!m_loginWatch) {
        return;
    }
    m_loginWatch->ServerClosed();
    if (const auto& refusal = m_loginWatch->Refusal()) {
        qCInfo(rdpLog).noquote() << "the server refused the login:" << refusal->Message;
        WriteLog(QStringLiteral("RDP relay: ") + refusal->Message);
    }
}

std::optional<Failure> InteractiveRdpSession::LoginRefusal() const
{
    return m_loginWatch ? m_loginWatch->Refusal() : std::nullopt;
}

void InteractiveRdpSession::Write(const QByteArray& data)
{
    // Queued at once inside SendAsync, so writes keep their order.
    SendAsync(data, Async::CancellationToken::None());
}

void InteractiveRdpSession::Resize(int, int) {}

void InteractiveRdpSession::Dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    CloseSilently();
    *m_logOpen = false;
    m_lifetime.Cancel();
    if (m_relayCancellation) {
        m_relayCancellation->Cancel();
    }
    if (m_connection) {
        m_connection->Dispose();
    }
}

} // namespace Tollgard::Core::Rdp

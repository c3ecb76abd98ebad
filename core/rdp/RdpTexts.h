#pragma once

#include <QString>

#include <cstdint>

namespace Tollgard::Core::Rdp {

// The system's fixed texts of the RDP bridge, its CredSSP client and the RDP
// certificate probe.
struct RdpTexts {
    // Transport and stream.
    static QString ConnectionClosed() { return QStringLiteral("The connection is closed."); }
    static QString EndOfStream() { return QStringLiteral("The connection ended before the message was complete."); }
    static QString CertificateRejected() { return QStringLiteral("The server's TLS certificate was rejected."); }
    static QString TlsFailed(const QString& reason) { return QStringLiteral("TLS failed: %1.").arg(reason); }
    static QString AlreadyUpgraded() { return QStringLiteral("The connection is already upgraded to TLS."); }
    static QString PortOutOfRange(int32_t port)
    {
        return QStringLiteral("The port %1 is outside 0 to 65535.").arg(port);
    }
    static QString TpktTooShort(int length)
    {
        return QStringLiteral("The TPKT header announces %1 bytes, fewer than its own 4.").arg(length);
    }

    // Messages.
    static QString DerMalformed(const QString& what)
    {
        return QStringLiteral("The DER data is malformed: %1.").arg(what);
    }
    static QString CleanPathFieldsMissing()
    {
        return QStringLiteral("The RDCleanPath request lacks the destination or the X.224 connection PDU.");
    }
    static QString PreconnectionBlobTooLong() { return QStringLiteral("The preconnection blob is too long."); }

    // CredSSP.
    static QString TsRequestLengthUnusable()
    {
        return QStringLiteral("The server's TSRequest has an unusable length field.");
    }
    static QString TsRequestTooLong(quint64 announced, qint64 limit)
    {
        return QStringLiteral("The server's TSRequest announces %1 bytes, more than the %2 accepted.")
            .arg(announced)
            .arg(limit);
    }
    static QString NoChallenge() { return QStringLiteral("The server sent no NTLM challenge."); }
    static QString NoPublicKeyAnswer() { return QStringLiteral("The server sent no public-key answer."); }
    static QString PublicKeyCheckFailed() { return QStringLiteral("The server's public-key check failed."); }
    // The server's errorCode (an NTSTATUS) after a failure text, as Windows prints it.
    static QString WithErrorCode(const QString& text, uint32_t errorCode)
    {
        return text + QStringLiteral(" The server reported error code 0x") +
               QStringLiteral("%1").arg(errorCode, 8, 16, QLatin1Char('0')).toUpper() + QLatin1Char('.');
    }
    static QString CredSspFailed(const QString& reason) { return QStringLiteral("CredSSP failed: ") + reason; }
    // Servers answer a failed NTLM logon by hanging up.
    static QString CredentialsProbablyRejected(const QString& reason)
    {
        return QStringLiteral("CredSSP failed: the server closed the connection after the NTLM authentication; "
                              "the user name or password was probably not accepted. ") +
               reason;
    }

    // What the relay saw of the web client's own CredSSP exchange.
    static QString RelayedLoginRefused()
    {
        return QStringLiteral("The server closed the connection after the client's CredSSP proof; the user name or "
                              "password was probably not accepted.");
    }
    static QString LoginRefusedByServer() { return QStringLiteral("The server refused the CredSSP login."); }
    static QString EarlyAuthorizationDenied()
    {
        return QStringLiteral("The server took the login but denied the account a remote session.");
    }

    // The bridge session.
    static QString StartUpTimedOut(qint64 seconds, const QString& description)
    {
        return QStringLiteral("The RDP connection start-up did not finish within %1 seconds. ").arg(seconds) +
               description;
    }
    static QString InvalidDestination(const QString& destination)
    {
        return QStringLiteral("The RDP destination \"%1\" is not of the form host:port.").arg(destination);
    }
    static QString AlreadyStarted() { return QStringLiteral("The RDP session has already been started."); }
    static QString SessionClosed() { return QStringLiteral("The RDP session was closed."); }
    static QString RequestInvalid(const QString& reason)
    {
        return QStringLiteral("The RDCleanPath request is invalid: ") + reason;
    }
};

} // namespace Tollgard::Core::Rdp

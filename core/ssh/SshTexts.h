#pragma once

#include "core/common/UserText.h"

#include <QString>
#include <QStringList>

namespace Tollgard::Core::Ssh {

// The system's fixed texts of the SSH transport.
struct SshTexts {
    // A connect that failed without a message of its own.
    static QString ConnectFailed() { return QStringLiteral("The SSH connection failed."); }
    static QString PortOutOfRange(int port)
    {
        return QStringLiteral("The port %1 is not between 1 and 65535.").arg(port);
    }
    static QString NotResolved(const QString& host, const QString& reason)
    {
        return QStringLiteral("The name %1 could not be resolved: %2").arg(host, reason);
    }
    static QString NoTcpConnection(const QString& host, int port, const QString& reason)
    {
        return QStringLiteral("No TCP connection to %1 port %2: %3").arg(host).arg(port).arg(reason);
    }
    static QString NoSession() { return QStringLiteral("The SSH library could not make a session."); }
    static QString HostKeyRefused() { return QStringLiteral("The server's host key was refused."); }
    // The methods tried are named by kind (password, public key, ...).
    static QString PermissionDenied(const QString& user, const QStringList& tried)
    {
        return QStringLiteral("Permission denied: the server did not accept the credentials for user \"%1\"")
                   .arg(user) +
               (tried.isEmpty() ? QStringLiteral(" (it offers none of the configured login methods).")
                                : QStringLiteral(" (tried %1).").arg(tried.join(QStringLiteral(", "))));
    }
    static QString NotConnected() { return QStringLiteral("The SSH connection is not open."); }
    static QString CannotWait() { return QStringLiteral("The SSH library could not wait for the command."); }
    static QString LostDuringCommand(const QString& reason)
    {
        return QStringLiteral("The SSH connection was lost while the command ran: ") + reason;
    }
    static QString NoAnswer(long long seconds)
    {
        return QStringLiteral("The server sent nothing for %1 s, not even an answer to a keepalive.").arg(seconds);
    }
    static QString CommandDidNotFinish(long long seconds)
    {
        return QStringLiteral("Connected, but the command did not finish within %1 s.").arg(seconds);
    }
    static QString EarlierRunStillRuns()
    {
        return QStringLiteral("Connected, but an earlier run of the command has not finished yet.");
    }
    // A command whose exit status was not 0 and whose standard error was blank.
    static QString CommandFailed(const QString& exitStatus)
    {
        return QStringLiteral("Command failed (exit ") + exitStatus + QStringLiteral(").");
    }
    static QString UnreadablePrivateKey() { return QStringLiteral("The SSH private key cannot be read."); }

    static QString ShellNotOpened() { return QStringLiteral("The shell could not be opened."); }
    static QString TerminalConnectsOnce()
    {
        return QStringLiteral("The terminal session is already connected or closed.");
    }

    static QString KeyPairSizes()
    {
        return QStringLiteral("An Ed25519 key pair has a 32-byte seed and a 32-byte public key.");
    }
    static QString KeyPairDamaged()
    {
        return QStringLiteral("The stored key pair is damaged: its public key does not belong to its seed.");
    }
    static QString SeedSize() { return QStringLiteral("An Ed25519 private-key seed is 32 bytes long."); }
    static QString KeyNotCreated() { return QStringLiteral("The Ed25519 key could not be created."); }
    static QString PublicKeyNotDerived() { return QStringLiteral("The Ed25519 public key could not be derived."); }
    static QString SshStringTooLong() { return QStringLiteral("An SSH string holds at most 4 GiB."); }
};

} // namespace Tollgard::Core::Ssh

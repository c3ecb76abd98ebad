#pragma once

// Temporary stand-ins for records and helpers that land from parallel work
// (endpoint, credential and poll-result records; the host-and-port parser;
// the host-key fingerprint and OpenSSH private-key encoder). Removed when the
// real ones arrive.

#include "core/ssh/StoredSshKeyPair.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace Tollgard::Core::Endpoints {

enum class EndpointType : std::int32_t { ProxmoxVe = 0, Pbs = 1, Ssh = 2, WindowsSsh = 3, Esxi = 4, WindowsRdp = 5 };
enum class AuthMethod : std::int32_t { None = 0, ApiKey = 1, Identity = 2, SshKey = 3 };

struct EndpointAuth {
    AuthMethod Method{};
    std::optional<QUuid> CredentialId;
    std::optional<QString> Username;
    std::optional<QString> Token;
    std::optional<QString> Password;
    bool operator==(const EndpointAuth&) const = default;
};

struct EndpointConfig {
    QUuid Id;
    EndpointType Type{};
    QString DisplayName;
    QString Url;
    EndpointAuth Auth;
    bool IsEnabled = true;
    bool AutoRefreshEnabled = true;
    std::int32_t RefreshIntervalSeconds = 10;
    bool IsDemo = false;
    bool operator==(const EndpointConfig&) const = default;
};

} // namespace Tollgard::Core::Endpoints

namespace Tollgard::Core::Credentials {

struct IdentityCredential {
    QUuid Id;
    QString Name;
    QString Username;
    QString Password;
    bool operator==(const IdentityCredential&) const = default;
};

struct SshKeyCredential {
    QUuid Id;
    QString Name;
    QByteArray PrivateKeySeed;
    QByteArray PublicKeyBytes;
    bool operator==(const SshKeyCredential&) const = default;
};

struct ApiKeyCredential {
    QUuid Id;
    QString Name;
    QString Token;
    bool operator==(const ApiKeyCredential&) const = default;
};

} // namespace Tollgard::Core::Credentials

namespace Tollgard::Core::Monitoring {

enum class ConnectivityState : std::int32_t { Reachable = 0, Unreachable = 1, TrustMismatch = 2 };

template<typename T>
struct EndpointPollResult {
    Endpoints::EndpointConfig Endpoint;
    ConnectivityState State{};
    T Data{};
    std::optional<QString> ErrorMessage;
    QDateTime PolledAt;
    std::optional<std::chrono::milliseconds> Latency;

    static EndpointPollResult Success(Endpoints::EndpointConfig endpoint, T data, QDateTime polledAt,
                                      std::optional<std::chrono::milliseconds> latency)
    {
        return {std::move(endpoint), ConnectivityState::Reachable, std::move(data), std::nullopt, polledAt, latency};
    }
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, ConnectivityState state, QDateTime polledAt,
                                     QString message)
    {
        return {std::move(endpoint), state, T{}, std::move(message), polledAt, std::nullopt};
    }
    bool operator==(const EndpointPollResult&) const = default;
};

} // namespace Tollgard::Core::Monitoring

namespace Tollgard::Core::Ssh {

struct SshUrlParser {
    static std::pair<QString, int> ParseHostPort(const QString& text, int defaultPort)
    {
        QString rest = text.trimmed();
        if (int scheme = rest.indexOf(QStringLiteral("://")); scheme >= 0) {
            rest = rest.mid(scheme + 3);
        }
        while (rest.endsWith(QLatin1Char('/'))) {
            rest.chop(1);
        }
        int colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        int port = colon > 0 ? rest.mid(colon + 1).trimmed().toInt(&ok) : 0;
        if (ok) {
            return {rest.left(colon), port};
        }
        return {rest, defaultPort};
    }
};

inline QString HostKeyFingerprint(QByteArrayView blob)
{
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::OmitTrailingEquals));
}

} // namespace Tollgard::Core::Ssh

namespace Tollgard::Core::Ssh {

// The unencrypted OpenSSH private-key text of the Ed25519 key of a 32-byte seed.
QByteArray Ed25519OpenSshText(const QByteArray& seed);

} // namespace Tollgard::Core::Ssh

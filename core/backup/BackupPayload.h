#pragma once

#include "core/common/Json.h"
#include "core/credentials/Credentials.h"
#include "core/credentials/StoredSshKeyPair.h"
#include "core/dyndns/NoIpCredentials.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/network/WakeOnLanTarget.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Backup {

// The plaintext of an encrypted backup.
struct BackupPayload {
    // Written as 3; reading takes any value, the import only those this
    // build reads (OldestReadVersion to NewestReadVersion).
    std::int32_t Version = 0;
    QList<Endpoints::EndpointConfig> Endpoints;
    QList<Credentials::IdentityCredential> Identities;
    QList<Credentials::SshKeyCredential> SshKeys;
    QList<Credentials::ApiKeyCredential> ApiKeys;
    QList<Network::WakeOnLanTarget> WakeOnLanTargets;
    // The legacy device key; read on import, never filled on export.
    std::optional<Credentials::StoredSshKeyPair> DeviceSshKey;
    std::optional<DynDns::NoIpCredentials> NoIpCredentials;
    // Pinned SSH host-key fingerprints by endpoint id.
    QMap<QUuid, QString> HostKeyFingerprints;

    bool operator==(const BackupPayload&) const = default;
};

inline auto JsonFields(Json::Tag<BackupPayload>)
{
    using P = BackupPayload;
    return std::tuple{Json::Required("Version", &P::Version),
                      Json::Required("Endpoints", &P::Endpoints),
                      Json::Optional("Identities", &P::Identities),
                      Json::Optional("SshKeys", &P::SshKeys),
                      Json::Optional("ApiKeys", &P::ApiKeys),
                      Json::Optional("WakeOnLanTargets", &P::WakeOnLanTargets),
                      Json::Optional("DeviceSshKey", &P::DeviceSshKey),
                      Json::Optional("NoIpCredentials", &P::NoIpCredentials),
                      Json::Required("HostKeyFingerprints", &P::HostKeyFingerprints)};
}

} // namespace Tollgard::Core::Backup

#pragma once

#include "core/common/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <tuple>

namespace Tollgard::Core::Credentials {

struct IdentityCredential {
    QUuid Id;
    QString Name;
    QString Username;
    QString Password;

    bool operator==(const IdentityCredential&) const = default;
};

// An Ed25519 key pair, 32 bytes each as generated; the lengths are not
// checked here.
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

// The whole content of the credential store, lists in insertion order.
struct CredentialStorePayload {
    QList<IdentityCredential> Identities;
    QList<SshKeyCredential> SshKeys;
    QList<ApiKeyCredential> ApiKeys;

    bool operator==(const CredentialStorePayload&) const = default;
};

inline auto JsonFields(Json::Tag<IdentityCredential>)
{
    using C = IdentityCredential;
    return std::tuple{Json::Required("Id", &C::Id), Json::Required("Name", &C::Name),
                      Json::Required("Username", &C::Username), Json::Required("Password", &C::Password)};
}

inline auto JsonFields(Json::Tag<SshKeyCredential>)
{
    using C = SshKeyCredential;
    return std::tuple{Json::Required("Id", &C::Id), Json::Required("Name", &C::Name),
                      Json::Required("PrivateKeySeed", &C::PrivateKeySeed),
                      Json::Required("PublicKeyBytes", &C::PublicKeyBytes)};
}

inline auto JsonFields(Json::Tag<ApiKeyCredential>)
{
    using C = ApiKeyCredential;
    return std::tuple{Json::Required("Id", &C::Id), Json::Required("Name", &C::Name),
                      Json::Required("Token", &C::Token)};
}

// The three lists may be missing or null on reading; they are always written.
inline auto JsonFields(Json::Tag<CredentialStorePayload>)
{
    using P = CredentialStorePayload;
    return std::tuple{Json::Optional("Identities", &P::Identities), Json::Optional("SshKeys", &P::SshKeys),
                      Json::Optional("ApiKeys", &P::ApiKeys)};
}

} // namespace Tollgard::Core::Credentials

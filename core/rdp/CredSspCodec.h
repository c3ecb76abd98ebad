#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Rdp::CredSsp {

// The TSRequest and TSCredentials of MS-CSSP in DER, explicit context tags.
class CredSspCodec {
public:
    CredSspCodec() = delete;

    static constexpr int32_t Version = 6;

    // What a server's TSRequest carried; absent fields stay empty.
    struct TsRequest {
        int32_t Version = 0;
        std::optional<QByteArray> NegoToken;
        std::optional<QByteArray> AuthInfo;
        std::optional<QByteArray> PubKeyAuth;
        std::optional<int32_t> ErrorCode;
        std::optional<QByteArray> ClientNonce; // never filled by ParseResponse

        bool operator==(const TsRequest&) const = default;
    };

    // { version 6, negoTokens with the one token, pubKeyAuth and clientNonce
    // when given }.
    static QByteArray BuildNegoTokenRequest(const QByteArray& token, const std::optional<QByteArray>& pubKeyAuth = {},
                                            const std::optional<QByteArray>& clientNonce = {});
    // { version 6, authInfo }.
    static QByteArray BuildAuthInfoRequest(const QByteArray& authInfo);
    // TSCredentials { credType 1, TSPasswordCreds { domain, user, password } },
    // the three as UTF-16LE.
    static QByteArray BuildPasswordTsCredentials(const QString& domain, const QString& user, const QString& password);

    // Reads version [0], the first negoToken [1], authInfo [2], pubKeyAuth
    // [3] and errorCode [4]; other fields are skipped, bytes after the
    // SEQUENCE ignored. Raises DerContentError for anything that is not such
    // a SEQUENCE.
    static TsRequest ParseResponse(const QByteArray& bytes);

    static QByteArray Utf16LeBytes(const QString& text);
};

} // namespace Tollgard::Core::Rdp::CredSsp

#include "tests/support/SshTestBed.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Tollgard::Tests {

using namespace Tollgard::Core;

namespace {

Endpoints::EndpointConfig FixtureEndpoint(const SshdFixture& sshd, Endpoints::EndpointAuth auth)
{
    Endpoints::EndpointConfig endpoint;
    endpoint.Id = QUuid::createUuid();
    endpoint.Type = Endpoints::EndpointType::Ssh;
    endpoint.DisplayName = QStringLiteral("fixture host");
    endpoint.Url = sshd.Address();
    endpoint.Auth = std::move(auth);
    return endpoint;
}

} // namespace

Endpoints::EndpointConfig SshTestBed::PasswordEndpoint(const SshdFixture& sshd, const QString& password)
{
    Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("test account"),
                                             QString::fromLatin1(SshdFixture::User),
                                             password.isNull() ? QString::fromLatin1(SshdFixture::Password) : password};
    Credentials.Identities.append(identity);
    return FixtureEndpoint(sshd, {Endpoints::AuthMethod::Identity, identity.Id});
}

Endpoints::EndpointConfig SshTestBed::KeyEndpoint(SshdFixture& sshd)
{
    QByteArray seed(32, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), 32);
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()), 32);
    QByteArray publicKey(32, '\0');
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &length);
    EVP_PKEY_free(key);

    QByteArray blob;
    auto putString = [&](QByteArrayView bytes) {
        const quint32 size = static_cast<quint32>(bytes.size());
        blob.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        blob.append(bytes.data(), bytes.size());
    };
    putString("ssh-ed25519");
    putString(publicKey);
    sshd.AddAuthorizedKey(QStringLiteral("ssh-ed25519 ") + QString::fromLatin1(blob.toBase64()));

    Credentials::SshKeyCredential credential{QUuid::createUuid(), QStringLiteral("test key"), seed, publicKey};
    Credentials.SshKeys.append(credential);
    return FixtureEndpoint(sshd, {Endpoints::AuthMethod::SshKey, credential.Id, QString::fromLatin1(SshdFixture::User)});
}

} // namespace Tollgard::Tests

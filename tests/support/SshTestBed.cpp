#include "tests/support/SshTestBed.h"

#include "core/ssh/SshKeyGenerator.h"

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

QCoro::Task<> CountingBeforeConnectHook::BeforeConnectAsync(Core::Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    ++Checks;
    if (OnCheck) {
        OnCheck();
    }
    co_return;
}

Endpoints::EndpointConfig SshTestBed::PasswordEndpoint(const SshdFixture& sshd, const QString& password)
{
    Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("test account"), sshd.UserName(),
                                             password.isNull() ? QString::fromLatin1(SshdFixture::Password) : password};
    Stores.AddIdentity(identity);
    return FixtureEndpoint(sshd, {Endpoints::AuthMethod::Identity, identity.Id});
}

Endpoints::EndpointConfig SshTestBed::KeyEndpoint(SshdFixture& sshd)
{
    const Credentials::StoredSshKeyPair pair = Ssh::SshKeyGenerator::Generate();
    sshd.AddAuthorizedKey(Ssh::SshKeyGenerator::ToPublicIdentity(pair.PublicKeyBytes).PublicKeyOpenSsh);
    Credentials::SshKeyCredential credential{QUuid::createUuid(), QStringLiteral("test key"), pair.PrivateKeySeed,
                                             pair.PublicKeyBytes};
    Stores.AddSshKey(credential);
    return FixtureEndpoint(sshd, {Endpoints::AuthMethod::SshKey, credential.Id, sshd.UserName()});
}

Docker::GuestDockerConfig FixtureGuestDocker(const SshdFixture& sshd, const QUuid& hostEndpointId, std::int32_t vmId,
                                             const QUuid& identityId)
{
    Docker::GuestDockerConfig stored;
    stored.Id = QUuid::createUuid();
    stored.HostEndpointId = hostEndpointId;
    stored.VmId = vmId;
    stored.IpAddress = sshd.Address();
    stored.Method = Endpoints::AuthMethod::Identity;
    stored.CredentialId = identityId;
    return stored;
}

} // namespace Tollgard::Tests

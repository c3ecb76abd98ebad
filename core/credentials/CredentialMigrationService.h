#pragma once

#include "core/async/AsyncLock.h"
#include "core/credentials/ICredentialMigrationService.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/credentials/ISshKeyStore.h"

#include <memory>
#include <optional>

namespace Tollgard::Core::Credentials {

// Runs are started without being awaited (at start-up, after a cloud restore
// or pull, after a backup import) and may overlap: they take the data lock,
// which backup export and import share, so two runs never both add a
// credential for the same inline secret and a run never updates endpoints
// that an import is replacing.
class CredentialMigrationService final : public ICredentialMigrationService {
public:
    static const QString LegacyDeviceKeyName;
    static const QString MigratedApiKeyName;
    static const QString UnnamedIdentityName;

    CredentialMigrationService(std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                               std::shared_ptr<ICredentialStore> credentials, std::shared_ptr<ISshKeyStore> sshKeys,
                               std::shared_ptr<Async::AsyncLock> dataLock = std::make_shared<Async::AsyncLock>());

    QCoro::Task<> MigrateAsync() override;

private:
    QCoro::Task<std::optional<QUuid>> MigrateLegacyDeviceKeyAsync();
    QCoro::Task<QUuid> ResolveIdentityAsync(const Endpoints::EndpointAuth& auth, QList<IdentityCredential>& identities);
    QCoro::Task<QUuid> ResolveApiKeyAsync(const Endpoints::EndpointAuth& auth, QList<ApiKeyCredential>& apiKeys);

    std::shared_ptr<Endpoints::IEndpointStore> m_endpoints;
    std::shared_ptr<ICredentialStore> m_credentials;
    std::shared_ptr<ISshKeyStore> m_sshKeys;
    std::shared_ptr<Async::AsyncLock> m_dataLock;
};

} // namespace Tollgard::Core::Credentials

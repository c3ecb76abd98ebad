#pragma once

#include "core/storage/SecureStorageCredentialStore.h"
#include "core/storage/SecureStorageValueStores.h"
#include "tests/support/InMemorySecureStorage.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace Tollgard::Tests {

// The application's own credential, host-key and certificate-pin stores
// over one in-memory secure store, with shortcuts for arranging a test and
// looking at what was stored.
struct TestStores {
    TestStores();
    TestStores(const TestStores&) = delete;
    TestStores& operator=(const TestStores&) = delete;

    std::shared_ptr<InMemorySecureStorage> Storage;
    Core::Storage::SecureStorageCredentialStore Credentials;
    Core::Storage::SecureStorageHostKeyStore HostKeys;
    Core::Storage::SecureStorageCertificateTrustStore Trust;

    void AddIdentity(const Core::Credentials::IdentityCredential& identity);
    void AddSshKey(const Core::Credentials::SshKeyCredential& key);
    void AddApiKey(const Core::Credentials::ApiKeyCredential& key);
    void UpdateIdentity(const Core::Credentials::IdentityCredential& identity);
    QList<Core::Credentials::IdentityCredential> Identities();
    QList<Core::Credentials::ApiKeyCredential> ApiKeys();

    std::optional<QString> HostKeyPin(QUuid endpointId) const;
    void SetHostKeyPin(QUuid endpointId, const QString& fingerprint);
    // Host-key pins written through the store, for every endpoint.
    int HostKeyPinSaves() const;
    // Every read of a host-key pin fails while set.
    void FailHostKeyReads(bool fail);

    void SetCertificatePin(QUuid endpointId, const QString& fingerprint);
    void RemoveCertificatePin(QUuid endpointId);
    int CertificatePinSaves() const;
};

} // namespace Tollgard::Tests

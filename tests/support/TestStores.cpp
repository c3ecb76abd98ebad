#include "tests/support/TestStores.h"

#include "core/async/WaitFor.h"
#include "core/storage/StorageKeys.h"

namespace Tollgard::Tests {

using namespace Tollgard::Core;
namespace Keys = Core::Storage::StorageKeys;

namespace {

QString PinKey(const QString& prefix, QUuid id) { return prefix + id.toString(QUuid::WithoutBraces); }

} // namespace

TestStores::TestStores()
    : Storage(std::make_shared<InMemorySecureStorage>()), Credentials(Storage), HostKeys(Storage), Trust(Storage)
{
}

void TestStores::AddIdentity(const Credentials::IdentityCredential& identity)
{
    Async::WaitFor(Credentials.AddIdentityAsync(identity));
}

void TestStores::AddSshKey(const Credentials::SshKeyCredential& key)
{
    Async::WaitFor(Credentials.AddSshKeyAsync(key));
}

void TestStores::AddApiKey(const Credentials::ApiKeyCredential& key)
{
    Async::WaitFor(Credentials.AddApiKeyAsync(key));
}

void TestStores::UpdateIdentity(const Credentials::IdentityCredential& identity)
{
    Async::WaitFor(Credentials.UpdateIdentityAsync(identity));
}

QList<Credentials::IdentityCredential> TestStores::Identities()
{
    return Async::WaitFor(Credentials.GetIdentitiesAsync());
}

QList<Credentials::ApiKeyCredential> TestStores::ApiKeys() { return Async::WaitFor(Credentials.GetApiKeysAsync()); }

std::optional<QString> TestStores::HostKeyPin(QUuid endpointId) const
{
    return Storage->Peek(PinKey(Keys::HostKeyPinPrefix, endpointId));
}

void TestStores::SetHostKeyPin(QUuid endpointId, const QString& fingerprint)
{
    Storage->Put(PinKey(Keys::HostKeyPinPrefix, endpointId), fingerprint);
}

int TestStores::HostKeyPinSaves() const { return Storage->SetCountWithPrefix(Keys::HostKeyPinPrefix); }

void TestStores::FailHostKeyReads(bool fail)
{
    if (!fail) {
        Storage->SetFailurePolicy(nullptr);
        return;
    }
    Storage->SetFailurePolicy([](InMemorySecureStorage::Operation operation, const QString& key) {
        return operation == InMemorySecureStorage::Operation::Get && key.startsWith(Keys::HostKeyPinPrefix)
                   ? std::optional<QString>(QStringLiteral("The secure store is locked."))
                   : std::nullopt;
    });
}

void TestStores::SetCertificatePin(QUuid endpointId, const QString& fingerprint)
{
    Storage->Put(PinKey(Keys::CertificatePinPrefix, endpointId), fingerprint);
}

void TestStores::RemoveCertificatePin(QUuid endpointId)
{
    Storage->Remove(PinKey(Keys::CertificatePinPrefix, endpointId));
}

int TestStores::CertificatePinSaves() const { return Storage->SetCountWithPrefix(Keys::CertificatePinPrefix); }

} // namespace Tollgard::Tests

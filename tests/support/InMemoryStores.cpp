#include "tests/support/InMemoryStores.h"

#include "core/common/Errors.h"

namespace Tollgard::Tests {

using namespace Tollgard::Core::Credentials;

namespace {

template<typename T>
void Replace(QList<T>& list, const T& value, const char* kind)
{
    for (auto& item : list) {
        if (item.Id == value.Id) {
            item = value;
            return;
        }
    }
    throw Core::InvalidOperationError(QStringLiteral("No stored %1 with id %2.")
                                          .arg(QLatin1String(kind), value.Id.toString(QUuid::WithoutBraces)));
}


} // namespace

// The list operations are the same for the three kinds; each runs under the
// store's mutex and completes at once.
#define TOLLGARD_IN_MEMORY_KIND(Kind, Type, List, Label)                                                            \
    QCoro::Task<QList<Type>> InMemoryCredentialStore::Get##List##Async()                                          \
    {                                                                                                              \
        std::lock_guard lock(m_mutex);                                                                             \
        QList<Type> copy = List; /* QCoro 0.8 moves from an lvalue given to co_return */                          \
        co_return copy;                                                                                            \
    }                                                                                                              \
    QCoro::Task<> InMemoryCredentialStore::Add##Kind##Async(Type credential)                                       \
    {                                                                                                              \
        std::lock_guard lock(m_mutex);                                                                             \
        List.append(std::move(credential));                                                                        \
        co_return;                                                                                                 \
    }                                                                                                              \
    QCoro::Task<> InMemoryCredentialStore::Update##Kind##Async(Type credential)                                    \
    {                                                                                                              \
        std::lock_guard lock(m_mutex);                                                                             \
        Replace(List, credential, Label);                                                                          \
        co_return;                                                                                                 \
    }                                                                                                              \
    QCoro::Task<> InMemoryCredentialStore::Delete##Kind##Async(QUuid id)                                           \
    {                                                                                                              \
        std::lock_guard lock(m_mutex);                                                                             \
        List.removeIf([&](const Type& item) { return item.Id == id; });                                            \
        co_return;                                                                                                 \
    }

TOLLGARD_IN_MEMORY_KIND(Identity, IdentityCredential, Identities, "identity")
TOLLGARD_IN_MEMORY_KIND(SshKey, SshKeyCredential, SshKeys, "SSH key")
TOLLGARD_IN_MEMORY_KIND(ApiKey, ApiKeyCredential, ApiKeys, "API key")

#undef TOLLGARD_IN_MEMORY_KIND

QCoro::Task<std::optional<QString>> InMemoryHostKeyStore::GetFingerprintAsync(QUuid endpointId)
{
    if (FailReads) {
        throw Core::Error(QStringLiteral("The secure store is locked."));
    }
    co_return Pin(endpointId);
}

QCoro::Task<> InMemoryHostKeyStore::SaveFingerprintAsync(QUuid endpointId, QString fingerprint)
{
    SetPin(endpointId, fingerprint);
    ++m_saves;
    co_return;
}

std::optional<QString> InMemoryHostKeyStore::Pin(QUuid endpointId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_pins.constFind(endpointId);
    return found == m_pins.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void InMemoryHostKeyStore::SetPin(QUuid endpointId, const QString& fingerprint)
{
    std::lock_guard lock(m_mutex);
    m_pins.insert(endpointId, fingerprint);
}

QCoro::Task<> FakeNoIpUpdateCoordinator::EnsureUpdatedAsync(Core::Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    ++Checks;
    if (OnCheck) {
        OnCheck();
    }
    co_return;
}

QCoro::Task<Core::DynDns::NoIpUpdateResult> FakeNoIpUpdateCoordinator::ForceUpdateAsync(
    Core::DynDns::PreferredNetworkInterface, Core::Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    co_return Core::DynDns::NoIpUpdateResult::Fail(QStringLiteral("No dynamic-DNS account is configured."));
}

} // namespace Tollgard::Tests

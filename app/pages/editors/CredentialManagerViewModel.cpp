#include "app/pages/editors/CredentialManagerViewModel.h"

#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "core/ssh/SshKeyGenerator.h"

namespace Tollgard::App::Pages::Editors {

using Localization::AppStrings;

namespace {

QVariantMap Row(const QString& name, const QString& preview)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("preview"), preview}};
}

} // namespace

CredentialManagerViewModel::CredentialManagerViewModel(CredentialServices services) : m_services(services)
{
    SetTitle(AppStrings::Get(QStringLiteral("credentials.title")));
}

QString CredentialManagerViewModel::MaskToken(const QString& token)
{
    const QString mask = QStringLiteral("••••••••");
    return token.size() <= 4 ? mask : mask + token.right(4);
}

QVariantList CredentialManagerViewModel::Identities() const
{
    QVariantList rows;
    for (const auto& identity : m_identities) {
        rows.append(Row(identity.Name, identity.Username + IdentitySuffix()));
    }
    return rows;
}

QVariantList CredentialManagerViewModel::SshKeys() const
{
    QVariantList rows;
    for (const auto& key : m_sshKeys) {
        rows.append(Row(key.Name, Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.PublicKeyBytes).FingerprintSha256));
    }
    return rows;
}

QVariantList CredentialManagerViewModel::ApiKeys() const
{
    QVariantList rows;
    for (const auto& key : m_apiKeys) {
        rows.append(Row(key.Name, MaskToken(key.Token)));
    }
    return rows;
}

QCoro::Task<> CredentialManagerViewModel::ReloadAsync()
{
    auto guard = m_loads.Next();
    auto& store = m_services.Credentials;
    try {
        auto identities = co_await store.GetIdentitiesAsync();
        if (!guard) {
            co_return;
        }
        m_identities = identities;
        Q_EMIT rowsChanged();
        auto keys = co_await store.GetSshKeysAsync();
        if (!guard) {
            co_return;
        }
        m_sshKeys = keys;
        Q_EMIT rowsChanged();
        auto apiKeys = co_await store.GetApiKeysAsync();
        if (!guard) {
            co_return;
        }
        m_apiKeys = apiKeys;
        ClearStatus();
        Q_EMIT rowsChanged();
    } catch (const std::exception&) {
        if (guard) {
            ShowFailure(Framework::Failures::During(std::current_exception(),
                                                    AppStrings::Get(QStringLiteral("credentials.readAction"))));
        }
    }
}

void CredentialManagerViewModel::openIdentity(int row)
{
    std::optional<SavedCredential> credential;
    if (row >= 0 && row < m_identities.size()) {
        credential = m_identities.at(row);
    }
    Open(CredentialKind::Identity, credential);
}

void CredentialManagerViewModel::openSshKey(int row)
{
    std::optional<SavedCredential> credential;
    if (row >= 0 && row < m_sshKeys.size()) {
        credential = m_sshKeys.at(row);
    }
    Open(CredentialKind::SshKey, credential);
}

void CredentialManagerViewModel::openApiKey(int row)
{
    std::optional<SavedCredential> credential;
    if (row >= 0 && row < m_apiKeys.size()) {
        credential = m_apiKeys.at(row);
    }
    Open(CredentialKind::ApiKey, credential);
}

void CredentialManagerViewModel::Open(CredentialKind kind, std::optional<SavedCredential> credential)
{
    m_services.Navigator.Push(std::make_unique<CredentialEditorViewModel>(m_services, kind, std::move(credential)));
}

} // namespace Tollgard::App::Pages::Editors

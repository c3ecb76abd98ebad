#include "app/pages/editors/CredentialEditorViewModel.h"
#include "core/common/ControlCharacters.h"

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/editors/EditorTexts.h"
#include "core/ssh/SshKeyGenerator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace Tollgard::App::Pages::Editors {

using Core::Credentials::ApiKeyCredential;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Localization::AppStrings;

namespace {

// Joins the labels of the in-use message; fixed, not localised.
const QString LabelSeparator = QStringLiteral(", ");

const char* TitleKey(CredentialKind kind, bool editing)
{
    switch (kind) {
    case CredentialKind::Identity:
        return editing ? "credentials.identity.editTitle" : "credentials.identity.addTitle";
    case CredentialKind::SshKey:
        return editing ? "credentials.sshKey.editTitle" : "credentials.sshKey.addTitle";
    case CredentialKind::ApiKey:
        return editing ? "credentials.apiKey.editTitle" : "credentials.apiKey.addTitle";
    }
    return "";
}

QUuid IdOf(const SavedCredential& credential)
{
    return std::visit([](const auto& c) { return c.Id; }, credential);
}

QString NameOf(const SavedCredential& credential)
{
    return std::visit([](const auto& c) { return c.Name; }, credential);
}

void AppendDockerGuestLabels(QStringList& labels, const QList<Core::Docker::GuestDockerConfig>& guests,
                             const QUuid& credentialId, Core::Endpoints::AuthMethod method)
{
    for (const auto& guest : guests) {
        if (guest.Method == method && guest.CredentialId == credentialId) {
            labels.append(AppStrings::Get(QStringLiteral("credentials.guestLabel"), {QString::number(guest.VmId)}));
        }
    }
}

} // namespace

QString RevealTexts::Masked() { return Text("credentials.reveal.show"); }

QString RevealTexts::Shown() { return Text("credentials.reveal.hide"); }

QCoro::Task<QStringList> FindCredentialReferencesAsync(CredentialServices services, QUuid credentialId,
                                                       AuthMethod method, bool endpointsOnly)
{
    QStringList labels;
    const auto endpoints = co_await services.Endpoints.GetAllAsync();
    for (const auto& endpoint : endpoints) {
        if (endpoint.Auth.CredentialId && *endpoint.Auth.CredentialId == credentialId) {
            labels.append(endpoint.DisplayName);
        }
    }
    if (endpointsOnly) {
        co_return labels;
    }
    const auto guests = co_await services.GuestDocker.GetAllAsync();
    AppendDockerGuestLabels(labels, guests, credentialId, method);
    const auto hyperV = co_await services.HyperVGuests.GetAllAsync();
    for (const auto& guest : hyperV) {
        if (guest.Method == method && guest.CredentialId == credentialId) {
            labels.append(guest.VmName);
        }
    }
    const auto esxi = co_await services.EsxiGuests.GetAllAsync();
    AppendDockerGuestLabels(labels, esxi, credentialId, method);
    const auto hosts = co_await services.HostSsh.GetAllAsync();
    for (const auto& host : hosts) {
        if (host.Method != method || host.CredentialId != credentialId) {
            continue;
        }
        QString label;
        for (const auto& endpoint : endpoints) {
            if (endpoint.Id == host.EndpointId) {
                label = endpoint.DisplayName;
                break;
            }
        }
        labels.append(label.isEmpty() ? host.EndpointId.toString(QUuid::WithoutBraces) : label);
    }
    co_return labels;
}

CredentialEditorViewModel::CredentialEditorViewModel(CredentialServices services, CredentialKind kind,
                                                     std::optional<SavedCredential> existing, OnSaved onSaved)
    : m_services(services), m_kind(kind), m_existing(std::move(existing)), m_onSaved(std::move(onSaved))
{
    SetTitle(Text(TitleKey(kind, IsEditing())));
    if (m_existing) {
        m_name = NameOf(*m_existing);
        if (const auto* identity = std::get_if<IdentityCredential>(&*m_existing)) {
            m_username = identity->Username;
            m_secret = identity->Password;
        } else if (const auto* apiKey = std::get_if<ApiKeyCredential>(&*m_existing)) {
            m_secret = apiKey->Token;
        } else if (const auto* key = std::get_if<SshKeyCredential>(&*m_existing)) {
            m_workingKey = *key;
        }
    }
    if (m_kind == CredentialKind::SshKey) {
        if (!m_workingKey) {
            // Every key is made here, from a secure random source; the page
            // shows and saves exactly this one.
            const auto pair = Core::Ssh::SshKeyGenerator::Generate();
            m_workingKey = SshKeyCredential{QUuid::createUuid(), QString(), pair.PrivateKeySeed, pair.PublicKeyBytes};
        }
        const auto identity = Core::Ssh::SshKeyGenerator::ToPublicIdentity(m_workingKey->PublicKeyBytes);
        m_publicKeyLine = identity.PublicKeyOpenSsh;
        m_publicKeyFingerprint = identity.FingerprintSha256;
    }
}

std::unique_ptr<CredentialEditorViewModel> CredentialEditorViewModel::QuickIdentity(CredentialServices services,
                                                                                    OnSaved onSaved)
{
    auto page = std::make_unique<CredentialEditorViewModel>(services, CredentialKind::Identity, std::nullopt,
                                                            std::move(onSaved));
    page->m_quick = true;
    return page;
}

void CredentialEditorViewModel::toggleReveal()
{
    m_secretShown = !m_secretShown;
    Q_EMIT secretShownChanged();
    Q_EMIT revealTextChanged();
}

void CredentialEditorViewModel::copyPublicKey()
{
    if (m_publicKeyLine.isEmpty()) {
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_publicKeyLine);
    }
}

void CredentialEditorViewModel::ShowError(Core::UserText statement)
{
    ShowFailure(Framework::Failures::Invalid(std::move(statement)));
}

void CredentialEditorViewModel::Edited()
{
    m_edited = true;
    // Every save error of these forms names the fields: a change answers it.
    ClearStatus();
}

void CredentialEditorViewModel::SetBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void CredentialEditorViewModel::SetName(const QString& text)
{
    if (text != m_name) {
        m_name = text;
        Edited();
        Q_EMIT nameChanged();
    }
}

void CredentialEditorViewModel::SetUsername(const QString& text)
{
    if (text != m_username) {
        m_username = text;
        Edited();
        Q_EMIT usernameChanged();
    }
}

void CredentialEditorViewModel::SetSecret(const QString& text)
{
    if (text != m_secret) {
        m_secret = text;
        Edited();
        Q_EMIT secretChanged();
    }
}

bool CredentialEditorViewModel::OnBackRequested()
{
    if (!m_edited || m_busy) {
        return false;
    }
    Run(ConfirmDiscardAsync());
    return true;
}

QCoro::Task<> CredentialEditorViewModel::ConfirmDiscardAsync()
{
    auto guard = Alive();
    const bool discard =
        co_await AskToDiscardAsync(m_services.Dialogs, Text("credentials.discardMessage"), guard.Token());
    if (guard && discard) {
        CloseSelf();
    }
}

QCoro::Task<> CredentialEditorViewModel::SaveAsync()
{
    if (m_busy) {
        co_return;
    }
    ClearStatus();
    const QUuid id = m_existing ? IdOf(*m_existing) : QUuid::createUuid();
    // A name appears in the pickers, in sentences and in the logs.
    if (Core::ControlCharacters::In(m_name.trimmed())) {
        ShowError(Core::UserText::Of("input.controlCharacter.name"));
        co_return;
    }
    SavedCredential record;
    switch (m_kind) {
    case CredentialKind::Identity:
        if (m_name.trimmed().isEmpty() || m_username.trimmed().isEmpty() || m_secret.isEmpty()) {
            ShowError(Core::UserText::Of("credentials.identity.allRequired"));
            co_return;
        }
        if (Core::ControlCharacters::In(m_username.trimmed())) {
            ShowError(Core::UserText::Of("input.controlCharacter.userName"));
            co_return;
        }
        // The password as typed: its spaces are part of it.
        record = IdentityCredential{id, m_name.trimmed(), m_username.trimmed(), m_secret};
        break;
    case CredentialKind::SshKey: {
        if (m_name.trimmed().isEmpty()) {
            ShowError(Core::UserText::Of("credentials.sshKey.nameRequired"));
            co_return;
        }
        SshKeyCredential key = *m_workingKey;
        key.Name = m_name.trimmed();
        record = key;
        break;
    }
    case CredentialKind::ApiKey:
        if (m_name.trimmed().isEmpty() || m_secret.trimmed().isEmpty()) {
            ShowError(Core::UserText::Of("credentials.apiKey.allRequired"));
            co_return;
        }
        // A line break inside would end the authorization header.
        if (Core::ControlCharacters::In(m_secret.trimmed())) {
            ShowError(Core::UserText::Of("input.controlCharacter.token"));
            co_return;
        }
        record = ApiKeyCredential{id, m_name.trimmed(), m_secret.trimmed()};
        break;
    }
    auto guard = Alive();
    QPointer<CredentialEditorViewModel> self(this);
    const bool editing = IsEditing();
    auto services = m_services;
    SetBusy(true);
    try {
        if (const auto* identity = std::get_if<IdentityCredential>(&record)) {
            if (editing) {
                co_await services.Credentials.UpdateIdentityAsync(*identity);
                // Endpoints that log in with this identity must not go on with
                // a ticket obtained under the old user name and password.
                const auto endpoints = co_await services.Endpoints.GetAllAsync();
                for (const auto& endpoint : endpoints) {
                    if (endpoint.Auth.CredentialId && *endpoint.Auth.CredentialId == identity->Id) {
                        services.Tickets.Invalidate(endpoint.Id);
                    }
                }
            } else {
                co_await services.Credentials.AddIdentityAsync(*identity);
            }
        } else if (const auto* key = std::get_if<SshKeyCredential>(&record)) {
            if (editing) {
                co_await services.Credentials.UpdateSshKeyAsync(*key);
            } else {
                co_await services.Credentials.AddSshKeyAsync(*key);
            }
        } else if (const auto* apiKey = std::get_if<ApiKeyCredential>(&record)) {
            if (editing) {
                co_await services.Credentials.UpdateApiKeyAsync(*apiKey);
            } else {
                co_await services.Credentials.AddApiKeyAsync(*apiKey);
            }
        }
    } catch (const std::exception&) {
        if (self && guard) {
            SetBusy(false);
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("credentials.saveAction")));
        }
        co_return;
    }
    if (!self || !guard) {
        co_return;
    }
    SetBusy(false);
    Q_EMIT saved();
    if (m_onSaved) {
        m_onSaved(record);
    }
    if (guard) {
        CloseSelf();
    }
}

QCoro::Task<> CredentialEditorViewModel::DeleteAsync()
{
    if (!m_existing || m_busy || m_quick) {
        co_return;
    }
    auto guard = Alive();
    QPointer<CredentialEditorViewModel> self(this);
    const QUuid id = IdOf(*m_existing);
    const QString storedName = NameOf(*m_existing);
    const CredentialKind kind = m_kind;
    auto services = m_services;
    SetBusy(true);
    const auto finish = [self, guard] {
        if (self && guard) {
            self->SetBusy(false);
        }
    };
    try {
        const AuthMethod method = kind == CredentialKind::SshKey ? AuthMethod::SshKey : AuthMethod::Identity;
        const bool endpointsOnly = kind == CredentialKind::ApiKey;
        const QStringList labels = co_await FindCredentialReferencesAsync(services, id, method, endpointsOnly);
        if (!self || !guard) {
            co_return;
        }
        if (!labels.isEmpty()) {
            const char* messageKey = kind == CredentialKind::Identity ? "credentials.identity.inUse"
                                     : kind == CredentialKind::SshKey ? "credentials.sshKey.inUse"
                                                                      : "credentials.apiKey.inUse";
            QString title = Text("credentials.inUseTitle");
            QString message = Text(messageKey, {labels.join(LabelSeparator)});
            QString dismiss = Text("common.ok");
            co_await services.Dialogs.AlertAsync(title, message, dismiss, guard.Token());
            finish();
            co_return;
        }
        QString title = Text("credentials.deleteTitle");
        QString message = Text("credentials.deleteMessage", {storedName});
        QString accept = Text("editor.delete.accept");
        QString cancel = Text("common.cancel");
        const bool confirmed =
            co_await services.Dialogs.ConfirmAsync(title, message, accept, cancel, true, guard.Token());
        if (!self || !guard) {
            co_return;
        }
        if (!confirmed) {
            finish();
            co_return;
        }
        switch (kind) {
        case CredentialKind::Identity:
            co_await services.Credentials.DeleteIdentityAsync(id);
            break;
        case CredentialKind::SshKey:
            co_await services.Credentials.DeleteSshKeyAsync(id);
            break;
        case CredentialKind::ApiKey:
            co_await services.Credentials.DeleteApiKeyAsync(id);
            break;
        }
    } catch (const std::exception&) {
        if (self && guard) {
            finish();
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("credentials.deleteAction")));
        }
        co_return;
    }
    if (!self || !guard) {
        co_return;
    }
    finish();
    CloseSelf();
}

} // namespace Tollgard::App::Pages::Editors

#include "app/shell/EditorPages.h"

#include "app/framework/Navigator.h"
#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {

using namespace Pages::Editors;

EditorPages::EditorPages(AppServices& services, Framework::Navigator& navigator, Framework::DialogService& dialogs)
    : m_services(services), m_navigator(navigator), m_dialogs(dialogs), m_apiCheck(*services.Stores.Credentials)
{
}

CredentialServices EditorPages::Credentials()
{
    auto& stores = m_services.Stores;
    return {*stores.Credentials,
            *stores.Endpoints,
            *m_services.ProxmoxTickets,
            *stores.GuestDockerConfigs,
            *stores.HyperVGuestSshConfigs,
            *stores.EsxiGuestDockerConfigs,
            *stores.HostSshConfigs,
            m_navigator,
            m_dialogs};
}

std::unique_ptr<EndpointEditorViewModel> EditorPages::EndpointEditor(
    std::optional<Core::Endpoints::EndpointConfig> existing)
{
    auto& stores = m_services.Stores;
    EndpointEditorServices services{*stores.Endpoints,
                                    *stores.Credentials,
                                    m_services.HostKeyVerification,
                                    *stores.HostKeys,
                                    m_services.CertificateProbe,
                                    *stores.CertificateTrust,
                                    m_services.RdpProbe,
                                    m_apiCheck,
                                    *m_services.ProxmoxTickets,
                                    *stores.HostSshConfigs,
                                    m_navigator,
                                    m_dialogs,
                                    [this](CredentialKind kind, std::function<void(SavedCredential)> onSaved) {
                                        m_navigator.Push(CredentialEditor(kind, std::nullopt, std::move(onSaved)));
                                    }};
    return std::make_unique<EndpointEditorViewModel>(std::move(services), std::move(existing));
}

std::unique_ptr<CredentialManagerViewModel> EditorPages::CredentialManager()
{
    return std::make_unique<CredentialManagerViewModel>(Credentials());
}

std::unique_ptr<CredentialEditorViewModel> EditorPages::CredentialEditor(CredentialKind kind,
                                                                         std::optional<SavedCredential> existing,
                                                                         CredentialEditorViewModel::OnSaved onSaved)
{
    return std::make_unique<CredentialEditorViewModel>(Credentials(), kind, std::move(existing), std::move(onSaved));
}

std::unique_ptr<CredentialEditorViewModel> EditorPages::QuickIdentity(CredentialEditorViewModel::OnSaved onSaved)
{
    return CredentialEditorViewModel::QuickIdentity(Credentials(), std::move(onSaved));
}

Pages::OpenGuestCredentialEditor EditorPages::GuestCredentialEditor()
{
    return [this](Pages::GuestCredentialKind kind, std::function<void(Pages::GuestCredential)> onSaved) {
        const CredentialKind editorKind =
            kind == Pages::GuestCredentialKind::SshKey ? CredentialKind::SshKey : CredentialKind::Identity;
        m_navigator.Push(CredentialEditor(editorKind, std::nullopt, [onSaved](SavedCredential credential) {
            if (const auto* key = std::get_if<Core::Credentials::SshKeyCredential>(&credential)) {
                onSaved(*key);
            } else if (const auto* identity = std::get_if<Core::Credentials::IdentityCredential>(&credential)) {
                onSaved(*identity);
            }
        }));
    };
}

} // namespace Tollgard::App::Shell

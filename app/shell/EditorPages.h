#pragma once

#include "app/pages/editors/CredentialEditorViewModel.h"
#include "app/pages/editors/CredentialManagerViewModel.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"

#include <memory>

namespace Tollgard::App::Shell {

class AppServices;

// Makes the endpoint editor, the credential manager, the credential editors
// and the quick identity form with their services from the application's
// composition. The shell owns one; the dashboard, search and detail pages
// open the endpoint editor through it and subscribe to EndpointAdded.
class EditorPages {
public:
    EditorPages(AppServices& services, Framework::Navigator& navigator, Framework::DialogService& dialogs);

    std::unique_ptr<Pages::Editors::EndpointEditorViewModel> EndpointEditor(
        std::optional<Core::Endpoints::EndpointConfig> existing = std::nullopt);
    std::unique_ptr<Pages::Editors::CredentialManagerViewModel> CredentialManager();
    std::unique_ptr<Pages::Editors::CredentialEditorViewModel> CredentialEditor(
        Pages::Editors::CredentialKind kind, std::optional<Pages::Editors::SavedCredential> existing = {},
        Pages::Editors::CredentialEditorViewModel::OnSaved onSaved = {});
    std::unique_ptr<Pages::Editors::CredentialEditorViewModel> QuickIdentity(
        Pages::Editors::CredentialEditorViewModel::OnSaved onSaved);

    Pages::Editors::CredentialServices Credentials();
    // The add-new entries of a guest SSH panel's credential pickers.
    Pages::OpenGuestCredentialEditor GuestCredentialEditor();

private:
    AppServices& m_services;
    Framework::Navigator& m_navigator;
    Framework::DialogService& m_dialogs;
    Pages::Editors::PinnedNodeCheck m_apiCheck;
};

} // namespace Tollgard::App::Shell

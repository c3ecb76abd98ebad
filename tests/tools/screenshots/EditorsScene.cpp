// The endpoint editor and the credential manager and editors.
#include "tests/tools/screenshots/Scenes.h"

#include "app/shell/EditorPages.h"
#include "core/async/WaitFor.h"
#include "tests/support/QuickTestSupport.h"

namespace Tollgard::Tests::Screenshots {
namespace {

using App::Pages::Editors::CredentialKind;
using Core::Endpoints::EndpointType;

class EditorsScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("endpoint-editor"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 app.shell->showEndpointEditor();
             }},
            {QStringLiteral("endpoint-editor-ssh"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 app.shell->showEndpointEditor();
                 Settle();
                 if (auto* editor =
                         qobject_cast<App::Pages::Editors::EndpointEditorViewModel*>(app.Navigator().ShownPage())) {
                     editor->selectType(static_cast<int>(EndpointType::Ssh));
                     editor->SetName(QStringLiteral("nas"));
                     editor->SetUrl(QStringLiteral("nas.home.arpa"));
                     editor->SetSshUsername(QStringLiteral("admin"));
                     Core::Async::WaitFor(editor->SaveAsync()); // shows the error label
                 }
             }},
            {QStringLiteral("endpoint-editor-edit"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 const auto endpoints = Core::Async::WaitFor(app.services->Stores.Endpoints->GetAllAsync());
                 app.Navigator().Push(app.shell->Editors().EndpointEditor(endpoints.first()));
             }},
            {QStringLiteral("credentials"),
             [](auto& app) {
                 AddDemoCredentials(app);
                 app.shell->showCredentials();
             }},
            {QStringLiteral("credentials-empty"), [](auto& app) { app.shell->showCredentials(); }},
            {QStringLiteral("identity-editor"),
             [](auto& app) {
                 app.Navigator().Push(app.shell->Editors().CredentialEditor(
                     CredentialKind::Identity,
                     Core::Credentials::IdentityCredential{QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                           QStringLiteral("root@pam"), QStringLiteral("demo")}));
             }},
            {QStringLiteral("ssh-key-editor"),
             [](auto& app) { app.Navigator().Push(app.shell->Editors().CredentialEditor(CredentialKind::SshKey)); }},
            {QStringLiteral("api-key-editor"),
             [](auto& app) { app.Navigator().Push(app.shell->Editors().CredentialEditor(CredentialKind::ApiKey)); }},
            {QStringLiteral("quick-identity"),
             [](auto& app) { app.Navigator().Push(app.shell->Editors().QuickIdentity({})); }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("editors", Tollgard::Tests::Screenshots::EditorsScene)

// Renders every page built so far, in light and dark, with demonstration
// data, to PNG files: screenshots <folder>. Runs without a display.

#include "app/shell/EditorPages.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/async/BlockingPool.h"
#include "core/async/WaitFor.h"
#include "app/shell/LockPageViewModel.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// Credentials to show in the pickers and the credential manager.
template<class App>
void AddDemoCredentials(App& app)
{
    auto& store = *app.services->Stores.Credentials;
    Core::Async::WaitFor(store.AddIdentityAsync({QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                 QStringLiteral("root@pam"), QStringLiteral("demo")}));
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    Core::Async::WaitFor(store.AddSshKeyAsync({QUuid::createUuid(), QStringLiteral("Deploy key"), pair.PrivateKeySeed,
                                               pair.PublicKeyBytes}));
    Core::Async::WaitFor(store.AddApiKeyAsync({QUuid::createUuid(), QStringLiteral("Monitoring token"),
                                               QStringLiteral("monitor@pve!dash=0000-demo")}));
}

QList<EndpointConfig> DemoEndpoints()
{
    const struct {
        EndpointType type;
        const char* name;
        const char* url;
    } rows[] = {
        {EndpointType::ProxmoxVe, "pve-lab", "https://pve.lab.example:8006"},
        {EndpointType::Pbs, "backup", "https://pbs.lab.example:8007"},
        {EndpointType::Ssh, "nas", "nas.lab.example"},
        {EndpointType::WindowsSsh, "win-srv", "win.lab.example:22"},
        {EndpointType::Esxi, "esxi-01", "esxi.lab.example"},
    };
    QList<EndpointConfig> endpoints;
    for (const auto& row : rows) {
        auto endpoint = EndpointConfig::Create(row.type, QString::fromLatin1(row.name), QString::fromLatin1(row.url), {});
        endpoint.IsDemo = true;
        endpoints.append(endpoint);
    }
    return endpoints;
}

struct Shot {
    const char* name;
    // Brings the window to the state to photograph.
    std::function<void(Tests::WindowHarness&)> arrange;
};

bool Save(Tests::WindowHarness& app, const QString& path)
{
    Tests::Settle();
    const auto image = app.window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }

    const Shot shots[] = {
        {"dashboard", [](auto&) {}},
        {"tools", [](auto& app) { app.Navigator().SetCurrentTab(1); }},
        {"settings", [](auto& app) { app.Navigator().SetCurrentTab(2); }},
        {"search", [](auto& app) { app.shell->showSearch(); }},
        {"lock", [](auto& app) {
             Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
             app.application->OnStopped();
             app.application->OnActivated();
         }},
        {"lock-failed", [](auto& app) {
             Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
             app.application->OnStopped();
             app.application->OnActivated();
             Tests::Settle();
             const auto modal = app.Navigator().pages(App::Framework::Navigator::ModalStack);
             if (auto* lock = modal.isEmpty() ? nullptr : qobject_cast<App::Shell::LockPageViewModel*>(modal.back())) {
                 Core::Async::WaitFor(lock->TryUnlockAsync(QStringLiteral("wrong")));
             }
         }},
        {"dialog", [](auto& app) {
             // Left unanswered on purpose: the window closes with it open.
             auto question = app.shell->Dialogs()->ConfirmAsync(
                 QStringLiteral("Delete endpoint?"), QStringLiteral("\"nas\" and its pinned host key will be removed."),
                 QStringLiteral("Delete"), QStringLiteral("Keep"));
             Q_UNUSED(question);
         }},
        {"privacy-cover", [](auto& app) { app.lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive); }},
        {"endpoint-editor", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showEndpointEditor();
         }},
        {"endpoint-editor-ssh", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showEndpointEditor();
             Tests::Settle();
             if (auto* editor = qobject_cast<App::Pages::Editors::EndpointEditorViewModel*>(app.Navigator().ShownPage())) {
                 editor->selectType(static_cast<int>(EndpointType::Ssh));
                 editor->SetName(QStringLiteral("nas"));
                 editor->SetUrl(QStringLiteral("nas.home.arpa"));
                 editor->SetSshUsername(QStringLiteral("admin"));
                 Core::Async::WaitFor(editor->SaveAsync()); // shows the error label
             }
         }},
        {"endpoint-editor-edit", [](auto& app) {
             AddDemoCredentials(app);
             const auto endpoints = Core::Async::WaitFor(app.services->Stores.Endpoints->GetAllAsync());
             app.Navigator().Push(app.shell->Editors().EndpointEditor(endpoints.first()));
         }},
        {"credentials", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showCredentials();
         }},
        {"credentials-empty", [](auto& app) { app.shell->showCredentials(); }},
        {"identity-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(
                 App::Pages::Editors::CredentialKind::Identity,
                 Core::Credentials::IdentityCredential{QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                       QStringLiteral("root@pam"), QStringLiteral("demo")}));
         }},
        {"ssh-key-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(App::Pages::Editors::CredentialKind::SshKey));
         }},
        {"api-key-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(App::Pages::Editors::CredentialKind::ApiKey));
         }},
        {"quick-identity", [](auto& app) { app.Navigator().Push(app.shell->Editors().QuickIdentity({})); }},
    };

    bool ok = true;
    for (const auto& [theme, themeName] : {std::pair{Core::Settings::AppColorTheme::Light, "light"},
                                            std::pair{Core::Settings::AppColorTheme::Dark, "dark"}}) {
        for (const auto& shot : shots) {
            Tests::WindowHarness app;
            for (const auto& endpoint : DemoEndpoints()) {
                Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
            }
            if (!app.Open(theme)) {
                std::fprintf(stderr, "the window did not load\n");
                return 1;
            }
            shot.arrange(app);
            ok = Save(app, QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(shot.name),
                                                                                QLatin1String(themeName))))
                 && ok;
        }
    }
    Core::Async::SshThreadPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    return ok ? 0 : 1;
}

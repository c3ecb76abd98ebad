#include "app/shell/Startup.h"

#include "app/framework/TurnIncubation.h"
#include "app/localization/AppStrings.h"
#include "app/platform/FileDialogTheme.h"
#include "app/platform/KeychainSecureStorage.h"
#include "app/platform/PreferencesAppSettingsStore.h"
#include "app/platform/WebViewGraphics.h"
#include "app/platform/WindowLifecycle.h"
#include "app/shell/App.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "app/shell/QuitOnSignal.h"
#include "app/shell/StartupStatus.h"
#include "app/theme/ThemeInstall.h"
#include "core/async/WaitFor.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>

#include <optional>

using namespace std::chrono_literals;

namespace Tollgard::App::Shell {

int RunApplication(int argc, char* argv[], const char* version, const StartupProbe& probe)
{
    const auto stepDone = [&probe](const char* step) {
        if (probe.StepDone) {
            probe.StepDone(step);
        }
    };
    Platform::WebViewGraphics::UseOpenGL();
    stepDone("main");
    // The desktop's own file dialogs where it offers them: the platform theme
    // is read when the application object is made.
    Platform::FileDialogTheme::Apply();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(version));
    QuitOnTerminationSignals(app);
    stepDone("application object");
    // What the window waits for longest, the OpenGL driver, loads on a thread
    // of its own from here until the window is made.
    Platform::WebViewGraphics::Begin();

    // The language comes first, straight from the preferences: every text,
    // number and date made from here on follows it.
    {
        const Platform::Preferences preferences;
        Localization::AppStrings::Apply(Platform::PreferencesAppSettingsStore::ReadAppLanguage(preferences));
    }
    stepDone("language");

    // The window's QML types load on the engine's loader thread meanwhile
    // too; the load below picks up what this began.
    const QUrl mainWindow(QStringLiteral("qrc:/Tollgard/shell/Main.qml"));
    // Outlives the engine, which does not own it; the window leaves an
    // engine that has a controller alone.
    Framework::TurnIncubation incubation;
    std::optional<QQmlApplicationEngine> engine(std::in_place);
    engine->setIncubationController(&incubation);
    Theme::PrepareEngine(*engine);
    std::optional<QQmlComponent> preload(std::in_place, &*engine, mainWindow, QQmlComponent::Asynchronous);
    stepDone("engine");

    const auto services = AppServices::CreateForPlatform();
    StartupStatus startupStatus;
    startupStatus.CheckSecureStorage(services->SecureStorage);
    startupStatus.Watch(*services->Stores.Changes);
    stepDone("services");

    AppShell shell(*services);
    App application({*services->Stores.Settings, *services->Stores.Migration, *services->Stores.CloudSync,
                     *services->Authentication},
                    *shell.GetNavigator(),
                    [&shell](QByteArray file) { return shell.Settings().Backup(std::move(file)); });
    shell.Settings().SetAppLockSwitch(
        [&application](bool enabled, QString password) { return application.SetLockEnabledAsync(enabled, password); });
    Platform::WindowLifecycle lifecycle;
    // The window and its QML go before everything they show.
    const auto windowFirst = qScopeGuard([&engine] { engine.reset(); });
    stepDone("shell");

    // The look (fonts, style, the stored colour theme) before the first page.
    Theme::InstallTheme(*engine, services->Stores.Settings);
    stepDone("theme");
    // Waiting for the types answers what the loader thread asks of this one
    // (a module's engine set-up runs here), which waiting for the context
    // alone would not.
    preload.emplace(&*engine, mainWindow);
    stepDone("types");
    Platform::WebViewGraphics::AwaitDriver();
    // The stores' first reads follow the window at once.
    Platform::KeychainSecureStorage::PreloadBackend();
    stepDone("driver");
    engine->setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)},
                                  {QStringLiteral("application"), QVariant::fromValue(&application)},
                                  {QStringLiteral("lifecycle"), QVariant::fromValue(&lifecycle)},
                                  {QStringLiteral("startupStatus"), QVariant::fromValue(&startupStatus)}});
    QObject::connect(
        &*engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine->load(mainWindow);
    preload.reset();
    auto* window =
        engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    Platform::WebViewGraphics::Install();
    if (!window) {
        return 1;
    }
    stepDone("window created");
    if (probe.WindowMade) {
        probe.WindowMade(*window);
    }

    QObject::connect(&lifecycle, &Platform::WindowLifecycle::Stopped, &application, &App::OnStopped);
    QObject::connect(&lifecycle, &Platform::WindowLifecycle::Activated, &application, &App::OnActivated);
    // Every change of what synchronisation carries pushes soon after.
    const auto& changes = *services->Stores.Changes;
    for (auto changed : {&Platform::StoreChanges::endpointsChanged, &Platform::StoreChanges::credentialsChanged,
                         &Platform::StoreChanges::pinsChanged, &Platform::StoreChanges::wakeOnLanTargetsChanged,
                         &Platform::StoreChanges::noIpAccountChanged}) {
        QObject::connect(&changes, changed, &application, &App::OnDataChanged);
    }
    // What failed in the background with nobody to tell is logged.
    QObject::connect(&application, &App::BackgroundFailure, &application,
                     [](const QString& what) { qWarning().noquote() << what; });
    application.Start();
    shell.GetNavigator()->SetWindowShown(true);
    lifecycle.Watch(window);
    window->requestActivate();
    stepDone("started");

    const int status = QGuiApplication::exec();
    // Quitting stops the window for good: the last push gets a few seconds.
    Tollgard::Core::Async::WaitFor(application.QuitAsync(10s));
    return status;
}

} // namespace Tollgard::App::Shell

#include "app/shell/Startup.h"

#include "app/framework/TurnIncubation.h"
#include "app/localization/AppStrings.h"
#include "app/platform/FileDialogTheme.h"
#include "app/platform/PreferencesAppSettingsStore.h"
#include "app/platform/WindowLifecycle.h"
#include "app/shell/App.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "app/shell/QuitOnSignal.h"
#include "app/shell/StartupStatus.h"
#include "app/theme/ThemeInstall.h"
#include "core/async/WaitFor.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace std::chrono_literals;

namespace Tollgard::App::Shell {

int RunApplication(int argc, char* argv[], const char* version, const StartupProbe& probe)
{
    const auto stepDone = [&probe](const char* step) {
        if (probe.StepDone) {
            probe.StepDone(step);
        }
    };
    // The console pages' web views need this before the application object.
    QtWebEngineQuick::initialize();
    stepDone("web engine");
    // The desktop's own file dialogs where it offers them: the platform theme
    // is read when the application object is made.
    Platform::FileDialogTheme::Apply();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(version));
    QuitOnTerminationSignals(app);
    stepDone("application object");

    // The language comes first, straight from the preferences: every text,
    // number and date made from here on follows it.
    {
        const Platform::Preferences preferences;
        Localization::AppStrings::Apply(Platform::PreferencesAppSettingsStore::ReadAppLanguage(preferences));
    }
    stepDone("language");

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
    stepDone("shell");

    // Outlives the engine, which does not own it; the window leaves an
    // engine that has a controller alone.
    Framework::TurnIncubation incubation;
    QQmlApplicationEngine engine;
    engine.setIncubationController(&incubation);
    // The look (fonts, style, the stored colour theme) before the first page.
    Theme::InstallTheme(engine, services->Stores.Settings);
    stepDone("theme");
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)},
                                 {QStringLiteral("application"), QVariant::fromValue(&application)},
                                 {QStringLiteral("lifecycle"), QVariant::fromValue(&lifecycle)},
                                 {QStringLiteral("startupStatus"), QVariant::fromValue(&startupStatus)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tollgard/shell/Main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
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

#include "app/localization/AppStrings.h"
#include "app/platform/FileDialogTheme.h"
#include "app/platform/WindowLifecycle.h"
#include "app/shell/App.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "app/shell/QuitOnSignal.h"
#include "app/shell/StartupStatus.h"
#include "app/platform/PreferencesAppSettingsStore.h"
#include "app/theme/ThemeInstall.h"
#include "core/async/WaitFor.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard::App;
using namespace std::chrono_literals;

int main(int argc, char* argv[])
{
    // The console pages' web views need this before the application object.
    QtWebEngineQuick::initialize();
    // The desktop's own file dialogs where it offers them: the platform theme
    // is read when the application object is made.
    Platform::FileDialogTheme::Apply();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TOLLGARD_VERSION));
    Shell::QuitOnTerminationSignals(app);

    // The language comes first, straight from the preferences: every text,
    // number and date made from here on follows it.
    {
        const Platform::Preferences preferences;
        Localization::AppStrings::Apply(Platform::PreferencesAppSettingsStore::ReadAppLanguage(preferences));
    }

    const auto services = Shell::AppServices::CreateForPlatform();
    Shell::StartupStatus startupStatus;
    startupStatus.CheckSecureStorage(services->SecureStorage);
    startupStatus.Watch(*services->Stores.Changes);

    Shell::AppShell shell(*services);
    Shell::App application({*services->Stores.Settings, *services->Stores.Migration, *services->Stores.CloudSync,
                            *services->Authentication},
                           *shell.GetNavigator(),
                           [&shell](QByteArray file) { return shell.Settings().Backup(std::move(file)); });
    shell.Settings().SetAppLockSwitch(
        [&application](bool enabled, QString password) { return application.SetLockEnabledAsync(enabled, password); });
    Platform::WindowLifecycle lifecycle;

    QQmlApplicationEngine engine;
    // The look (fonts, style, the stored colour theme) before the first page.
    Theme::InstallTheme(engine, services->Stores.Settings);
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

    QObject::connect(&lifecycle, &Platform::WindowLifecycle::Stopped, &application, &Shell::App::OnStopped);
    QObject::connect(&lifecycle, &Platform::WindowLifecycle::Activated, &application, &Shell::App::OnActivated);
    // Every change of what synchronisation carries pushes soon after.
    const auto& changes = *services->Stores.Changes;
    for (auto changed : {&Platform::StoreChanges::endpointsChanged, &Platform::StoreChanges::credentialsChanged,
                         &Platform::StoreChanges::pinsChanged, &Platform::StoreChanges::wakeOnLanTargetsChanged,
                         &Platform::StoreChanges::noIpAccountChanged}) {
        QObject::connect(&changes, changed, &application, &Shell::App::OnDataChanged);
    }
    application.Start();
    shell.GetNavigator()->SetWindowShown(true);
    lifecycle.Watch(window);
    window->requestActivate();

    const int status = QGuiApplication::exec();
    // Quitting stops the window for good: the last push gets a few seconds.
    Tollgard::Core::Async::WaitFor(application.QuitAsync(10s));
    return status;
}

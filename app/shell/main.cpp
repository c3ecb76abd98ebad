#include "app/shell/AppServices.h"
#include "app/shell/QuitOnSignal.h"
#include "app/shell/StartupStatus.h"
#include "app/theme/ThemeInstall.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TOLLGARD_VERSION));
    Tollgard::App::Shell::QuitOnTerminationSignals(app);

    const auto services = Tollgard::App::Shell::AppServices::CreateForPlatform();
    Tollgard::App::Shell::StartupStatus startupStatus;
    startupStatus.CheckSecureStorage(services->SecureStorage);

    QQmlApplicationEngine engine;
    Tollgard::App::Theme::InstallTheme(engine, services->Stores.Settings);
    engine.rootContext()->setContextProperty(QStringLiteral("startupStatus"), &startupStatus);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tollgard/shell/Main.qml")));
    return QGuiApplication::exec();
}

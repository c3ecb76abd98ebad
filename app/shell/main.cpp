#include "app/shell/QuitOnSignal.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationName(QStringLiteral("Tollgard"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TOLLGARD_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Tollgard::App::Shell::QuitOnTerminationSignals(app);

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tollgard/shell/Main.qml")));
    return QGuiApplication::exec();
}

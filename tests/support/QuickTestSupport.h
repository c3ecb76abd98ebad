#pragma once

// Support for tests that load QML: a GUI application for the test run, QML
// warnings turned into test failures, and loading a piece of markup into an
// offscreen window with the theme installed. Header-only because the shared
// test support library does not link Qt Quick.

#include "app/platform/Preferences.h"
#include "app/platform/PreferencesAppSettingsStore.h"
#include "app/theme/ThemeInstall.h"
#include "tests/support/QmlWarning.h"
#include "tests/support/ThreadsAtExit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace Tollgard::Tests {

// Lets events run for a while (animations, deferred deletes).
inline void Pump(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Runs events until the condition holds or thirty seconds pass: many times
// what a state takes to come under the sanitizers on a loaded machine, so a
// wait that runs out means the state never came.
template<typename Condition>
bool PumpUntil(Condition condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return condition();
}

// A warning from QML (a failed binding, an unknown property, a type error)
// fails the running test.
inline void FailOnQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    fprintf(stderr, "%s\n", qPrintable(message));
    if (IsQmlWarning(type, context, message)) {
        ADD_FAILURE() << "QML warning: " << message.toStdString();
    }
}

// Windows render without a display; Qt gets a private runtime folder when
// the session has none (it warns otherwise). Call before the application
// object exists.
inline void UseOffscreenPlatform()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
}

inline int RunQuickTests(int argc, char** argv)
{
    UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    NamePoolThreads();
    qInstallMessageHandler(FailOnQmlWarnings);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    EndThreadsBeforeExit();
    return result;
}

// An engine with the theme installed against a throwaway settings file and no
// desktop portal: the mode starts as stored (System unless a test stores
// another) and the system side follows the application palette.
class ThemedEngine {
public:
    ThemedEngine()
    {
        m_preferences = std::make_shared<App::Platform::Preferences>(m_dir.filePath(QStringLiteral("prefs.ini")));
        Settings = std::make_shared<App::Platform::PreferencesAppSettingsStore>(m_preferences);
    }

    // Windows go before the engine, and their deferred deletions run, so no
    // item outlives the images and the controller it uses.
    ~ThemedEngine()
    {
        for (const auto& object : m_created) {
            if (auto* window = qobject_cast<QQuickWindow*>(object.data())) {
                window->hide();
                window->releaseResources();
            }
            delete object.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    App::Theme::ThemeController* Install()
    {
        Theme = App::Theme::InstallTheme(Engine, Settings, QDBusConnection(QStringLiteral("tollgard-no-bus")));
        return Theme;
    }

    // Creates the markup's root object; a root Window is shown and exposed.
    QObject* Create(const QByteArray& qml)
    {
        QQmlComponent component(&Engine);
        component.setData(qml, QUrl(QStringLiteral("file:///tollgard-tests/Fixture.qml")));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        QObject* object = component.create();
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_created.append(object);
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            window->show();
            EXPECT_TRUE(PumpUntil([window] { return window->isExposed(); }));
        }
        return object;
    }

    QList<QPointer<QObject>> m_created;
    QTemporaryDir m_dir;
    std::shared_ptr<App::Platform::Preferences> m_preferences;
    std::shared_ptr<App::Platform::PreferencesAppSettingsStore> Settings;
    QQmlEngine Engine;
    App::Theme::ThemeController* Theme = nullptr;
};

// The window's picture once pending changes have been drawn.
inline QImage Grab(QQuickWindow* window)
{
    QCoreApplication::processEvents();
    return window->grabWindow();
}

// The colour at a point given in logical pixels.
inline QColor PixelAt(const QImage& image, QPointF point, qreal devicePixelRatio = 1)
{
    return image.pixelColor((point * devicePixelRatio).toPoint());
}

} // namespace Tollgard::Tests

#pragma once

// The whole application on in-memory stores, in a real window: what the
// window test drives and the screenshot tool photographs.

#include "app/localization/AppStrings.h"
#include "app/platform/WindowLifecycle.h"
#include "app/shell/App.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "app/shell/StartupStatus.h"
#include "app/theme/ThemeInstall.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace Tollgard::Tests {

struct WindowHarness {
    QTemporaryDir dir;
    // Both geolocation providers on loopback: the window never asks one
    // outside the machine. They place every address in the same town.
    // How long they take to answer (a page closed while a lookup is out).
    std::chrono::milliseconds geolocationDelay{0};
    LocalHttpServer geolocation{{}, [this](const ReceivedRequest&) {
                                    return ServerReply{200,
                                                       R"({"ip":"203.0.113.24","success":true,"city":"Graz",
                                        "region":"Styria","country":"Austria","country_code":"AT",
                                        "connection":{"org":"Example Fibre"}})",
                                                       geolocationDelay};
                                }};
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    std::unique_ptr<App::Shell::AppServices> services;
    std::shared_ptr<FakeAuthenticator> auth = std::make_shared<FakeAuthenticator>();
    std::unique_ptr<App::Shell::AppShell> shell;
    std::unique_ptr<App::Shell::App> application;
    App::Platform::WindowLifecycle lifecycle;
    App::Shell::StartupStatus startupStatus;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    // Runs on the engine before the window loads (an import path to test).
    std::function<void(QQmlEngine&)> prepareEngine;

    WindowHarness()
    {
        App::Shell::AppServices::PublicServices publicServices;
        publicServices.Geolocation = {geolocation.Url(QStringLiteral("/primary/")).toString(),
                                      geolocation.Url(QStringLiteral("/fallback/own")).toString(),
                                      geolocation.Url(QStringLiteral("/fallback/")).toString(),
                                      QStringLiteral("/json")};
        services = std::make_unique<App::Shell::AppServices>(
            storage, std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("prefs.ini"))),
            std::move(publicServices));
        services->Authentication = auth;
        startupStatus.Watch(*services->Stores.Changes);
    }

    ~WindowHarness()
    {
        engine.reset();
        application.reset();
        shell.reset();
        Settle();
    }

    // Builds the shell and opens the window; false when the QML did not load.
    bool Open(Core::Settings::AppColorTheme theme = Core::Settings::AppColorTheme::System)
    {
        shell = std::make_unique<App::Shell::AppShell>(*services);
        application = std::make_unique<App::Shell::App>(
            App::Shell::App::Services{*services->Stores.Settings, *services->Stores.Migration,
                                      *services->Stores.CloudSync, *services->Authentication},
            *shell->GetNavigator(), [this](QByteArray file) { return shell->Settings().Backup(std::move(file)); });
        shell->Settings().SetAppLockSwitch([this](bool enabled, QString password) {
            return application->SetLockEnabledAsync(enabled, std::move(password));
        });
        QObject::connect(&lifecycle, &App::Platform::WindowLifecycle::Stopped, application.get(),
                         &App::Shell::App::OnStopped);
        QObject::connect(&lifecycle, &App::Platform::WindowLifecycle::Activated, application.get(),
                         &App::Shell::App::OnActivated);

        Core::Async::WaitFor(services->Stores.Settings->SetAppColorThemeAsync(theme));
        engine = std::make_unique<QQmlApplicationEngine>();
        // No desktop portal: System follows the application palette.
        App::Theme::InstallTheme(*engine, services->Stores.Settings,
                                 QDBusConnection(QStringLiteral("tollgard-no-bus")));
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (prepareEngine) {
            prepareEngine(*engine);
        }
        engine->setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(shell.get())},
                                      {QStringLiteral("application"), QVariant::fromValue(application.get())},
                                      {QStringLiteral("lifecycle"), QVariant::fromValue(&lifecycle)},
                                      {QStringLiteral("startupStatus"), QVariant::fromValue(&startupStatus)}});
        engine->load(QUrl(QStringLiteral("qrc:/Tollgard/shell/Main.qml")));
        if (engine->rootObjects().isEmpty()) {
            return false;
        }
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        if (!window) {
            return false;
        }
        application->Start();
        shell->GetNavigator()->SetWindowShown(true);
        lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
        Settle();
        return true;
    }

    App::Framework::Navigator& Navigator() { return *shell->GetNavigator(); }

    // Every item of the window's visual tree (Repeater and StackView items
    // are not QObject children of their view, so findChild misses them),
    // short of a console web view's own items (Qt WebEngine's, built without
    // the type information the sanitizer checks calls against).
    QList<QQuickItem*> Items() const
    {
        QList<QQuickItem*> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() != QLatin1String("consoleWebView")) {
                items.append(items.at(i)->childItems());
            }
        }
        return items;
    }

    // A visible item of the window by its objectName.
    QQuickItem* Item(const char* name) const
    {
        for (auto* item : Items()) {
            if (item->objectName() == QLatin1String(name) && item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }
};

} // namespace Tollgard::Tests

#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "core/docker/DockerDemoData.h"
#include "core/hyperv/HyperVDemoData.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

namespace {

Core::Endpoints::EndpointConfig Demo(Core::Endpoints::EndpointType type)
{
    auto endpoint =
        Core::Endpoints::EndpointConfig::Create(type, QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    return endpoint;
}

} // namespace

// The container and site pages in the real window on demonstration data: the
// values show once the first poll is in, a stop asks in the window's dialog,
// and Escape answers it without leaving the page; no QML warning on the way.
TEST(WorkloadPageQmlTest, ContainerAndSitePagesShowTheirObject)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();

    app.shell->Routes().OpenDockerContainer(Demo(Core::Endpoints::EndpointType::Ssh),
                                            QString::fromLatin1(Core::Docker::DockerDemoData::FirstContainerId),
                                            QStringLiteral("docker-host"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* image = app.Item("imageLabel");
        return image && !image->property("text").toString().isEmpty();
    }));
    for (const char* name : {"statusLabel", "cpuLabel", "memoryLabel", "startButton", "stopButton", "restartButton",
                             "refreshLogsButton", "refreshInspectButton", "refreshButton"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    auto* stop = app.Item("stopButton");
    if (stop->isEnabled()) {
        QMetaObject::invokeMethod(stop, "clicked");
        ASSERT_TRUE(Tests::WaitForDialogKeys(app));
        QTest::keyClick(app.window, Qt::Key_Escape);
        ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogAcceptButton") == nullptr; }));
    }
    EXPECT_EQ(nav.Depth(0), 2);

    QMetaObject::invokeMethod(app.Item("refreshLogsButton"), "clicked");
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("logsEditor") != nullptr; }));
    // The whole log goes to the clipboard, by its Copy button and by Ctrl+C
    // on the focused view.
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("logsEditorCopy") != nullptr; }));
    auto* logs = app.Item("logsEditor");
    QStringList lines;
    auto* model = logs->property("model").value<QAbstractItemModel*>();
    ASSERT_NE(model, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
        lines << model->index(row, 0).data().toString();
    }
    ASSERT_GE(lines.size(), 2);
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(app.Item("logsEditorCopy"), "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
    QGuiApplication::clipboard()->clear();
    logs->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Tests::KeyTo(app, logs, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));

    nav.goBack();
    app.shell->Routes().OpenIisSite(Demo(Core::Endpoints::EndpointType::WindowsSsh), QStringLiteral("Intranet"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* path = app.Item("physicalPathLabel");
        return path && path->property("text").toString() == QStringLiteral("D:\\Sites\\Intranet");
    }));
    for (const char* name : {"siteStateLabel", "bindingsLabel", "appPoolNameLabel", "appPoolStateLabel",
                             "startSiteButton", "stopAppPoolButton"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    EXPECT_EQ(app.Item("startSiteButton")->isEnabled(), false);
    nav.goBack();

    app.shell->Routes().OpenHyperVVm(Demo(Core::Endpoints::EndpointType::WindowsSsh),
                                     QUuid(QString::fromLatin1(Core::HyperV::HyperVDemoData::SqlServerVmId)),
                                     QStringLiteral("SQL01"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* state = app.Item("vmStateLabel");
        return state && !state->property("text").toString().isEmpty();
    }));
    for (const char* name : {"vmCpuLabel", "vmMemoryLabel", "vmUptimeLabel", "shutdownButton", "rebootButton"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    // Shut down in the highlight tone; stop and reboot, which cut the guest
    // short, in the caution tone; none in the danger tone.
    const struct {
        const char* Name;
        App::Theme::Tone Tone;
    } tones[] = {{"shutdownButton", App::Theme::Tone::Accent},
                 {"stopButton", App::Theme::Tone::Warning},
                 {"rebootButton", App::Theme::Tone::Warning}};
    for (const auto& tone : tones) {
        EXPECT_EQ(app.Item(tone.Name)->property("tone").toInt(), static_cast<int>(tone.Tone)) << tone.Name;
    }
    // A demonstration host has no console to offer.
    EXPECT_FALSE(app.Item("consoleButton")->isEnabled());

    // Its demonstration guest: processes, sites and databases, and the kill
    // panel a row opens, which says why Kill stays off on a demonstration:
    // typed and confirmed, nothing is sent and nothing is told; the panel
    // stays until it is cancelled.
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("processesSection") != nullptr; }));
    for (const char* name : {"sitesSection", "databasesSection", "processPidHeaderLabel", "processCpuHeaderLabel"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    EXPECT_EQ(app.Item("connectionSetupSection"), nullptr);
    EXPECT_EQ(app.Item("connectionDataMessageLabel"), nullptr);
    auto* vm = qobject_cast<App::Pages::HyperVVmViewModel*>(nav.ShownPage());
    ASSERT_NE(vm, nullptr);
    vm->GuestProcesses()->openKill(0);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("killProcessOverlay") != nullptr; }));
    ASSERT_TRUE(Tests::WaitForFocus(app, "killPidEntry"));
    ASSERT_NE(app.Item("killProcessNoteLabel"), nullptr);
    EXPECT_EQ(app.Item("killProcessNoteLabel")->property("text").toString(),
              App::Localization::Text("detail.actions.demoHint"));
    ASSERT_TRUE(Tests::TypeInto(app, "killPidEntry", QStringLiteral("4")));
    EXPECT_FALSE(app.Item("killProcessConfirmButton")->isEnabled());
    ASSERT_TRUE(Tests::KeyTo(app, "killPidEntry", Qt::Key_Return));
    Tests::Settle();
    EXPECT_EQ(app.Item("dialogCancelButton"), nullptr);
    EXPECT_NE(app.Item("killProcessOverlay"), nullptr);
    QMetaObject::invokeMethod(app.Item("killProcessCancelButton"), "clicked");
    EXPECT_TRUE(Tests::Eventually([&] { return app.Item("killProcessOverlay") == nullptr; }));
    nav.goBack();
    Tests::Settle();
}

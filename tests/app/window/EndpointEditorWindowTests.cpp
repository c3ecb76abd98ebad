// The endpoint editor in the real window, by keyboard.
#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/async/WaitFor.h"
#include "core/endpoints/EndpointConfig.h"
#include "tests/app/window/EditorPage.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QuickTestSupport.h"

#include <QScopeGuard>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Tollgard;

// A connection test's outcome comes into sight under its button: in the
// smallest window, in German, Tab leaves the Test button at the window's
// foot, and the refusal's two lines below it are whole in the window, with
// the focus still on Test.
TEST(EndpointEditorWindowTest, TheTestsOutcomeComesIntoSightUnderItsButton)
{
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    const auto english =
        qScopeGuard([] { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); });
    const Tests::RefusingPort refusing;
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
        {QUuid::createUuid(), QStringLiteral("lab"), QStringLiteral("admin"), QStringLiteral("secret")}));
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    Tests::Settle();
    auto* editor = Tests::OpenSshEditorWithIdentity(app, QStringLiteral("127.0.0.1:%1").arg(refusing.Port()));
    ASSERT_NE(editor, nullptr);

    QQuickItem* test = nullptr;
    for (int i = 0; i < 80 && !test; ++i) {
        QTest::keyClick(app.window, Qt::Key_Tab);
        Tests::Settle();
        auto* focused = app.window->activeFocusItem();
        test = focused && focused->objectName() == QLatin1String("testIdentityConnectionButton") ? focused : nullptr;
    }
    ASSERT_NE(test, nullptr) << "Tab reaches Test";
    ASSERT_TRUE(Tests::KeyTo(app, test, Qt::Key_Return));
    ASSERT_TRUE(Tests::WaitUntil([&] { return !editor->IdentitySshTest()->IsTesting(); }, "the test's end"));
    const QString outcome = editor->IdentitySshTest()->Text();
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("Die SSH-Verbindung ist fehlgeschlagen."))) << outcome.toStdString();

    auto* line = app.Item("identitySshStatus");
    ASSERT_NE(line, nullptr);
    auto* view = line->parentItem();
    while (view && !view->inherits("QQuickFlickable")) {
        view = view->parentItem();
    }
    ASSERT_NE(view, nullptr);
    const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const auto lineInSight = [&] {
        return shown.contains(line->mapRectToScene(QRectF(0, 0, line->width(), line->height())));
    };
    EXPECT_TRUE(Tests::WaitUntil(lineInSight, "the outcome whole in sight", std::chrono::seconds(5)))
        << "the line at " << line->mapToScene(QPointF(0, 0)).y() << "-"
        << line->mapToScene(QPointF(0, line->height())).y() << ", the view to " << shown.bottom();
    EXPECT_TRUE(Tests::HoldsFocus(app.window, test)) << "the focus stays on Test";
    EXPECT_TRUE(shown.contains(test->mapRectToScene(QRectF(0, 0, test->width(), test->height()))))
        << "Test in sight above it";
}

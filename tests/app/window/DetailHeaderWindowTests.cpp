#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// Turns the wheel at a point of the window, as a mouse does: `notches`
// towards the user (negative) scroll down.
void Wheel(QQuickWindow* window, QPointF at, int notches)
{
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    Tests::Settle();
}

} // namespace

// In the smallest window a mouse user scrolls the detail page's header away
// with the wheel over the sections, as the focus does for a keyboard user,
// and back again once the list there is at its top.
TEST(DetailHeaderWindowTest, TheWheelOverTheSectionsScrollsTheHeaderAway)
{
    Tests::WindowHarness app;
    // No lookups leave this machine.
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    auto endpoint = EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    app.shell->Routes().OpenEndpointDetail(endpoint);
    ASSERT_TRUE(Tests::WaitUntil([&] { return app.Item("hostSectionPanel") != nullptr; }, "the host's sections"));
    // Let the first poll fill the page, so that its full height is there.
    Tests::Pump(300);
    Tests::Settle();
    auto* frame = app.Item("detailFrame");
    auto* header = app.Item("header");
    ASSERT_TRUE(frame && header);
    ASSERT_TRUE(frame->property("headerScrolls").toBool()) << "the header is tall for this window";
    const auto headerBottom = [&] { return header->mapToScene(QPointF(0, header->height())).y(); };
    const QPointF overSections(app.window->width() / 2.0, app.window->height() - 40);
    ASSERT_GT(overSections.y(), headerBottom()) << "the point is over the sections";

    Wheel(app.window, overSections, -1);
    EXPECT_GT(frame->property("contentY").toReal(), 0) << "one notch moves the page, not only the list";
    for (int i = 0; i < 20 && !frame->property("atYEnd").toBool(); ++i) {
        Wheel(app.window, overSections, -1);
    }
    EXPECT_TRUE(frame->property("atYEnd").toBool());
    const qreal frameTop = frame->mapToScene(QPointF(0, 0)).y();
    EXPECT_LE(headerBottom(), frameTop) << "the header is out of sight";

    for (int i = 0; i < 40 && !frame->property("atYBeginning").toBool(); ++i) {
        Wheel(app.window, overSections, 1);
    }
    EXPECT_EQ(frame->property("contentY").toReal(), 0);
    EXPECT_GE(header->mapToScene(QPointF(0, 0)).y(), frameTop) << "the header is back";
}

// The endpoint card in its three faces, drawn headless in light and dark.
#include "app/controls/SemanticColors.h"
#include "app/pages/dashboard/EndpointRowViewModel.h"
#include "app/theme/ThemeController.h"
#include "tests/support/QuickTestSupport.h"

#include <QQmlContext>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::EndpointRowViewModel;
using App::Theme::ThemeController;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

QQuickItem* Find(QObject* root, const char* cardName, const char* childName)
{
    auto* card = root->findChild<QQuickItem*>(QString::fromLatin1(cardName));
    return card ? card->findChild<QQuickItem*>(QString::fromLatin1(childName)) : nullptr;
}

} // namespace

// Only the loading card shows its ring; the failure card's stripe is in the
// danger colour; the success card shows its latency.
TEST(DashboardCardQmlTest, LoadingSuccessAndFailureFaces)
{
    for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
        // The rows outlive the cards that show them.
        const auto endpoint =
            EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("web-01"), QStringLiteral("h"), {});
        EndpointRowViewModel loading(endpoint);
        EndpointRowViewModel success(endpoint);
        EndpointRowViewModel failure(endpoint);
        Tests::ThemedEngine engine;
        engine.Install()->setMode(mode);
        App::Pages::HostCardData card;
        card.CpuPercent = 20;
        card.RamPercent = 30;
        card.LatencyText = QStringLiteral("12 ms");
        card.StatusDot = App::Theme::Tone::Success;
        success.ShowCard(card);
        failure.ShowFallback(QStringLiteral("Unreachable: refused"), App::Theme::Tone::Danger);
        engine.Engine.rootContext()->setContextProperty(QStringLiteral("loadingRow"), &loading);
        engine.Engine.rootContext()->setContextProperty(QStringLiteral("successRow"), &success);
        engine.Engine.rootContext()->setContextProperty(QStringLiteral("failureRow"), &failure);

        auto* root = engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 420; height: 700
    Column {
        width: 400
        spacing: 16
        EndpointCard { objectName: "loading"; width: 400; row: loadingRow; index: 0 }
        EndpointCard { objectName: "success"; width: 400; row: successRow; index: 1 }
        EndpointCard { objectName: "failure"; width: 400; row: failureRow; index: 2 }
    }
}
)");
        ASSERT_NE(root, nullptr);
        Tests::Pump(50);
        for (const auto* name : {"loading", "success", "failure"}) {
            auto* gauge = Find(root, name, "loadingGauge");
            ASSERT_NE(gauge, nullptr) << name;
            EXPECT_EQ(gauge->isVisible(), QLatin1String(name) == QLatin1String("loading")) << name;
        }
        auto* stripe = Find(root, "failure", "severityStripe");
        ASSERT_NE(stripe, nullptr);
        EXPECT_TRUE(stripe->isVisible());
        EXPECT_EQ(stripe->property("color").value<QColor>(), App::Controls::SemanticColors::Danger());
        EXPECT_FALSE(Find(root, "loading", "severityStripe")->isVisible());
        EXPECT_FALSE(Find(root, "success", "severityStripe")->isVisible());
        EXPECT_TRUE(Find(root, "failure", "failureLine")->isVisible());
        EXPECT_TRUE(Find(root, "success", "latency")->isVisible());
        EXPECT_EQ(Find(root, "success", "latency")->property("text").toString(), "12 ms");
        EXPECT_FALSE(Find(root, "loading", "latency")->isVisible());
    }
}

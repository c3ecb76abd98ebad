// Pages as a person meets them with the mouse and in a small window: the kill
// panel covers its page (a click or a wheel turn beneath it changes nothing,
// and a long command line never pushes Kill out of the window), and the
// search results stack without overlapping, with the focus mark on the
// current one.
#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/HostSectionsViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::ProcessListViewModel;
using App::Pages::Detail::EndpointDetailViewModel;
using App::Pages::Detail::HostSectionsViewModel;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

QRectF SceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

bool InWindow(const Tests::WindowHarness& app, const QQuickItem* item)
{
    const QRectF area = SceneRect(item);
    return area.top() >= 0 && area.left() >= 0 && area.bottom() <= app.window->height() &&
           area.right() <= app.window->width();
}

// The focus mark of the item shows.
bool RingShown(QQuickItem* item)
{
    for (auto* child : item->childItems()) {
        if (child->objectName() == QLatin1String("focusRing") && child->isVisible()) {
            return true;
        }
    }
    return false;
}

// The demonstration Linux host's detail page at 640x480, its process list shown.
struct ProcessPage {
    Tests::WindowHarness app;
    EndpointDetailViewModel* page = nullptr;
    ProcessListViewModel* list = nullptr;

    bool Open()
    {
        Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
        if (!app.Open()) {
            return false;
        }
        app.window->resize(640, 480);
        auto endpoint =
            EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("demo"), QStringLiteral("demo.lan"), {});
        endpoint.IsDemo = true;
        endpoint.AutoRefreshEnabled = false;
        app.shell->Routes().OpenEndpointDetail(endpoint);
        page = qobject_cast<EndpointDetailViewModel*>(app.Navigator().ShownPage());
        if (!page || !Tests::Eventually([&] { return !page->Loading(); })) {
            return false;
        }
        auto* sections = qobject_cast<HostSectionsViewModel*>(page->Body());
        list = sections ? sections->ProcessList() : nullptr;
        Tests::Settle();
        return list && list->Visible();
    }

    // The process rows, top to bottom; only those drawn inside the window.
    QList<QQuickItem*> Rows(bool inSightOnly = true)
    {
        QList<QQuickItem*> rows;
        for (auto* item : app.Items()) {
            if (item->isVisible() && item->property("pid").isValid() && item->property("cpuText").isValid() &&
                (!inSightOnly || InWindow(app, item))) {
                rows.append(item);
            }
        }
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return SceneRect(a).top() < SceneRect(b).top(); });
        return rows;
    }

    // The scroll position of every flickable in the window.
    QList<qreal> ScrollPositions()
    {
        QList<qreal> positions;
        for (auto* item : app.Items()) {
            if (item->inherits("QQuickFlickable")) {
                positions << item->property("contentY").toReal() << item->property("contentX").toReal();
            }
        }
        return positions;
    }

    // A view of the window still moving (a flick the wheel started).
    bool Moving() { return Tests::AnyMoving(app); }

    // A click where the item is, whatever covers it.
    void Click(QQuickItem* item)
    {
        QTest::mouseClick(app.window, Qt::LeftButton, Qt::NoModifier, SceneRect(item).center().toPoint());
        Tests::Settle();
    }

    ulong wheelTime = 0;

    void Wheel(QQuickItem* item) { Wheel(SceneRect(item).center()); }

    void Wheel(QPointF at)
    {
        for (int turn = 0; turn < 3; ++turn) {
            QWheelEvent wheel(at, app.window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Notches a moment apart, as a hand turns the wheel.
            wheelTime += 100;
            wheel.setTimestamp(wheelTime);
            QGuiApplication::sendEvent(app.window, &wheel);
        }
        Tests::Settle();
    }
};

} // namespace

// With the panel open the whole page lies under it, the header's host
// actions included: a click on Edit, the auto refresh switch or a column
// title changes nothing, a click on another row keeps the panel's process,
// and a wheel turn scrolls nothing; only Cancel closes it.
TEST(KillPanelWindowTest, NothingBeneathTakesAClickOrTheWheel)
{
    ProcessPage bed;
    ASSERT_TRUE(bed.Open());
    auto& app = bed.app;
    auto& nav = app.Navigator();

    // At the top of the page, the header in sight.
    bed.list->openKill(0);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("killProcessOverlay") != nullptr; }));
    Tests::Settle();
    auto* overlay = app.Item("killProcessOverlay");
    const QRectF covered = SceneRect(overlay);
    auto* frame = app.Item("detailFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(covered.contains(SceneRect(frame)));
    auto* autoRefresh = app.Item("autoRefreshSwitch");
    const bool refreshing = autoRefresh->property("checked").toBool();
    for (const char* name : {"editButton", "autoRefreshSwitch", "shutdownHostButton", "restartHostButton"}) {
        auto* item = app.Item(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(InWindow(app, item)) << name;
        EXPECT_TRUE(covered.contains(SceneRect(item))) << name;
        bed.Click(item);
    }
    EXPECT_EQ(nav.ShownPage(), bed.page) << "a click went through to Edit";
    EXPECT_EQ(autoRefresh->property("checked").toBool(), refreshing);
    EXPECT_FALSE(app.shell->Dialogs()->IsOpen());
    EXPECT_TRUE(bed.list->KillPanelVisible());
    ASSERT_TRUE(Tests::ClickWhenReady(app, "killProcessCancelButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return !bed.list->KillPanelVisible(); }));

    // The column titles and the first rows into sight, as Tab brings them.
    auto* nameHeader = app.Item("processNameHeaderLabel");
    ASSERT_NE(nameHeader, nullptr);
    const auto all = bed.Rows(false);
    ASSERT_GE(all.size(), 2);
    all.at(1)->forceActiveFocus(Qt::TabFocusReason);
    Tests::Settle();
    ASSERT_TRUE(Tests::Eventually([&] { return InWindow(app, nameHeader) && bed.Rows().size() >= 2; }))
        << "title at " << SceneRect(nameHeader).top() << ", rows in sight " << bed.Rows().size();

    // A tap on a row opens the panel for it.
    auto rows = bed.Rows();
    const QString tapped = rows.at(0)->property("name").toString();
    ASSERT_TRUE(Tests::ClickWhenReady(app.window, rows.at(0)));
    ASSERT_TRUE(Tests::Eventually([&] { return bed.list->KillPanelVisible(); }));
    const QString prompt = bed.list->KillPrompt();
    EXPECT_TRUE(prompt.contains(tapped)) << prompt.toStdString();

    const int sortColumn = bed.list->SortColumnValue();
    const bool descending = bed.list->SortDescending();
    const QList<qreal> scrolled = bed.ScrollPositions();
    bed.Click(nameHeader);
    bed.Click(rows.at(1));
    bed.Wheel(rows.at(1));
    bed.Wheel(nameHeader);
    EXPECT_EQ(bed.list->SortColumnValue(), sortColumn);
    EXPECT_EQ(bed.list->SortDescending(), descending);
    EXPECT_EQ(bed.list->KillPrompt(), prompt);
    EXPECT_EQ(bed.ScrollPositions(), scrolled);
    EXPECT_TRUE(bed.list->KillPanelVisible());

    ASSERT_TRUE(Tests::ClickWhenReady(app, "killProcessCancelButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return !bed.list->KillPanelVisible(); }));
    // Uncovered, the titles sort again.
    ASSERT_TRUE(Tests::ClickWhenReady(app.window, nameHeader));
    EXPECT_TRUE(Tests::Eventually([&] { return bed.list->SortColumnValue() != sortColumn; }));
}

// Closing the panel, in a 640x480 window scrolled down to the process list:
// whether a tap or Return on a row opened it, and Cancel (clicked or by
// keyboard) or Escape closed it, the focus is back on that row and nothing
// has scrolled (the header, whose auto refresh switch held the focus before,
// stays out of sight).
TEST(KillPanelWindowTest, ClosingGivesTheFocusBackToTheRowWhereItWas)
{
    ProcessPage bed;
    ASSERT_TRUE(bed.Open());
    auto& app = bed.app;
    ASSERT_TRUE(Tests::WaitForFocus(app, "autoRefreshSwitch"));

    // Down to the rows, as a person scrolls: the wheel over the sections.
    const QPointF overSections(app.window->width() / 2.0, app.window->height() - 40);
    ASSERT_TRUE(Tests::WaitUntil(
        [&] {
            if (bed.Rows().size() >= 3) {
                return true;
            }
            bed.Wheel(overSections);
            Tests::WaitUntil([&] { return !bed.Moving(); }, "the page to come to rest");
            return false;
        },
        "the wheel to bring three process rows into sight"));

    enum class Open { Tap, Return };
    enum class Close { ClickCancel, Escape, CancelByKeyboard };
    struct Case {
        const char* What;
        Open By;
        Close With;
    };
    const Case cases[] = {
        {"tap, then a click on Cancel", Open::Tap, Close::ClickCancel},
        {"tap, then Escape", Open::Tap, Close::Escape},
        {"Return, then Escape", Open::Return, Close::Escape},
        {"Return, then Tab to Cancel and Return", Open::Return, Close::CancelByKeyboard},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.What);
        auto rows = bed.Rows();
        ASSERT_GE(rows.size(), 3);
        QQuickItem* row = rows.at(1);
        if (one.By == Open::Tap) {
            ASSERT_TRUE(Tests::ClickWhenReady(app.window, row));
        } else {
            ASSERT_TRUE(Tests::PressWhenReady(app, row, Qt::Key_Return));
        }
        ASSERT_TRUE(Tests::WaitForFocus(app, "killPidEntry"));
        const QList<qreal> scrolled = bed.ScrollPositions();
        switch (one.With) {
        case Close::ClickCancel:
            ASSERT_TRUE(Tests::ClickWhenReady(app, "killProcessCancelButton"));
            break;
        case Close::Escape:
            ASSERT_TRUE(Tests::KeyTo(app, "killPidEntry", Qt::Key_Escape));
            break;
        case Close::CancelByKeyboard:
            ASSERT_TRUE(Tests::KeyTo(app, "killPidEntry", Qt::Key_Tab));
            ASSERT_TRUE(Tests::KeyTo(app, "killProcessCancelButton", Qt::Key_Return));
            break;
        }
        ASSERT_TRUE(Tests::WaitUntil([&] { return !bed.list->KillPanelVisible(); }, "the panel to close"));
        EXPECT_TRUE(Tests::WaitForFocus(app.window, row, "the row that opened the panel"));
        Tests::Settle();
        EXPECT_EQ(app.window->activeFocusItem(), row) << Tests::DescribeItem(app.window->activeFocusItem());
        EXPECT_EQ(bed.ScrollPositions(), scrolled) << "the page scrolled";
        // The mark shows where a key closed the panel, never after a click.
        EXPECT_EQ(RingShown(row), one.With != Close::ClickCancel);
        EXPECT_TRUE(InWindow(app, row));
        EXPECT_FALSE(InWindow(app, app.Item("autoRefreshSwitch")));
    }
    // From the row, Down goes on to the next one: the focus is really there.
    ASSERT_TRUE(Tests::KeyTo(app.window, bed.Rows().at(1), Qt::Key_Down));
    EXPECT_TRUE(Tests::WaitForFocus(app.window, bed.Rows().at(2), "the next row"));
}

// A process whose command line runs to 2,000 characters, in a 640x480
// window: the prompt scrolls inside the panel, and the id field, Cancel and
// Kill stay in the window.
TEST(KillPanelWindowTest, ALongCommandLineKeepsKillInSight)
{
    ProcessPage bed;
    ASSERT_TRUE(bed.Open());
    auto& app = bed.app;
    QString command = QStringLiteral("/usr/lib/jvm/java-17/bin/java");
    while (command.size() < 2000) {
        command += QStringLiteral(" -Dconfig.option.%1=/var/lib/service/data").arg(command.size());
    }
    command.truncate(2000);
    bed.list->Show({{4242, command, QStringLiteral("svc"), 12.5, 512 << 20}});
    Tests::Settle();
    bed.list->openKill(0);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("killProcessConfirmButton") != nullptr; }));
    Tests::Settle();
    for (const char* name :
         {"killProcessPanel", "killPidEntry", "killProcessCancelButton", "killProcessConfirmButton"}) {
        auto* item = app.Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(InWindow(app, item)) << name << " at " << SceneRect(item).bottom();
    }
    auto* promptView = app.Item("killProcessPromptView");
    ASSERT_NE(promptView, nullptr);
    // The wrapped prompt's height arrives with a later layout pass.
    EXPECT_TRUE(Tests::Eventually([&] {
        return promptView->property("contentHeight").toReal() > promptView->height();
    })) << "the prompt stayed "
        << promptView->property("contentHeight").toReal() << " high in a view of " << promptView->height();
    EXPECT_TRUE(app.Item("killProcessMessageLabel")->property("text").toString().contains(command));
}

// The results of a search, at 640x480: each card is as tall as its two
// lines and the next card starts below it; after Down the current card
// carries the focus mark around its whole edge.
TEST(SearchWindowTest, ResultsStackAndShowTheFocusMark)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    Tests::Settle();
    ASSERT_TRUE(Tests::ClickWhenReady(app, "searchButton"));
    ASSERT_TRUE(Tests::TypeInto(app, "searchQuery", QStringLiteral("demo")));
    ASSERT_TRUE(Tests::KeyTo(app, "searchQuery", Qt::Key_Down));
    ASSERT_TRUE(Tests::WaitForFocus(app, "searchResults"));
    Tests::Settle();
    auto* results = app.Item("searchResults");
    ASSERT_NE(results, nullptr);

    QList<QQuickItem*> cards;
    for (auto* item : app.Items()) {
        if (item->objectName() == QLatin1String("searchResultCard") && item->isVisible()) {
            cards.append(item);
        }
    }
    ASSERT_GE(cards.size(), 3);
    std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) { return SceneRect(a).top() < SceneRect(b).top(); });
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QRectF card = SceneRect(cards.at(i));
        if (i + 1 < cards.size()) {
            EXPECT_LE(card.bottom(), SceneRect(cards.at(i + 1)).top()) << "card " << i;
        }
        // Both lines of text inside their own card.
        QList<QQuickItem*> inside = cards.at(i)->childItems();
        for (qsizetype j = 0; j < inside.size(); ++j) {
            auto* one = inside.at(j);
            inside.append(one->childItems());
            if (one->inherits("QQuickText") && one->isVisible() && !one->property("text").toString().isEmpty()) {
                const QRectF text = SceneRect(one);
                EXPECT_GE(text.top(), card.top()) << one->property("text").toString().toStdString();
                EXPECT_LE(text.bottom(), card.bottom()) << one->property("text").toString().toStdString();
            }
        }
    }

    // The mark around the first card, within what the list shows.
    const int current = results->property("currentIndex").toInt();
    ASSERT_EQ(current, 0);
    QQuickItem* ring = nullptr;
    for (auto* item : cards.first()->childItems()) {
        if (item->objectName() == QLatin1String("focusRing") && item->isVisible()) {
            ring = item;
        }
    }
    ASSERT_NE(ring, nullptr) << "no focus mark on the current result";
    const QRectF marked = SceneRect(ring);
    EXPECT_GE(marked.height(), SceneRect(cards.first()).height());
    EXPECT_TRUE(SceneRect(results).contains(marked));
    // Only the current card is marked.
    for (qsizetype i = 1; i < cards.size(); ++i) {
        for (auto* item : cards.at(i)->childItems()) {
            EXPECT_FALSE(item->objectName() == QLatin1String("focusRing") && item->isVisible()) << "card " << i;
        }
    }
}

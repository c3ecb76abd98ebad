// The credential picker part in a window, by keyboard alone: Tab reaches the
// picker and its add button in the form's order, arrows choose, Space adds,
// and the credential the add form stores is chosen. A QML warning fails.

#include "app/framework/Navigator.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Async::WaitFor;
using Core::Credentials::IdentityCredential;

namespace {

IdentityCredential StoreIdentity(Tests::WindowHarness& app, const char* name)
{
    const IdentityCredential identity{QUuid::createUuid(), QString::fromLatin1(name), QStringLiteral("admin"),
                                      QStringLiteral("secret")};
    WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
    return identity;
}

// Presses Tab until the named item has the focus; false when it never does.
bool TabTo(Tests::WindowHarness& app, const char* name)
{
    for (int presses = 0; presses < 20; ++presses) {
        auto* item = app.Item(name);
        if (item && item->hasActiveFocus()) {
            return true;
        }
        auto* before = app.window->activeFocusItem();
        QTest::keyClick(app.window, Qt::Key_Tab);
        Tests::WaitUntil([&] { return app.window->activeFocusItem() != before; }, "Tab to move the focus",
                         std::chrono::seconds(5));
    }
    return false;
}

} // namespace

TEST(CredentialPickerWindowTest, ChoosesAndAddsByKeyboard)
{
    Tests::WindowHarness app;
    const auto first = StoreIdentity(app, "first");
    const auto second = StoreIdentity(app, "second");
    ASSERT_TRUE(app.Open());
    app.Navigator().SetCurrentTab(1);
    Tests::Settle();
    auto* hub = qobject_cast<App::Pages::ToolsViewModel*>(app.Navigator().Root(1));
    ASSERT_TRUE(hub);
    const auto& tiles = App::Pages::ToolsViewModel::AllTiles();
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).Tool == App::Pages::ToolPage::QuickSsh) {
            hub->openTile(i);
        }
    }
    Tests::Settle();
    QPointer<App::Pages::QuickSshViewModel> page =
        qobject_cast<App::Pages::QuickSshViewModel*>(app.Navigator().ShownPage());
    ASSERT_TRUE(page);
    page->setAuthMethod(App::Pages::QuickSshViewModel::IdentityMethod);
    ASSERT_TRUE(Tests::Eventually([&] { return page->IdentityNames().size() == 2 && app.Item("identityPicker"); }));

    // Nothing is chosen for the user; the picker says so.
    ASSERT_TRUE(TabTo(app, "identityPicker"));
    auto* picker = app.Item("identityPicker");
    EXPECT_EQ(picker->property("displayText").toString(), App::Localization::Text("files.identityNone"));
    EXPECT_EQ(page->IdentityIndex(), -1);

    // Arrows choose, one credential at a time.
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Down));
    EXPECT_TRUE(Tests::WaitUntil([&] { return page->IdentityIndex() == 0; }, "Down to choose the first credential"));
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Down));
    EXPECT_TRUE(Tests::WaitUntil([&] { return page->IdentityIndex() == 1; }, "Down to choose the second credential"));
    EXPECT_EQ(picker->property("displayText").toString(), second.Name);

    // The add button follows the picker, named by its text; Space opens the add form.
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Tab));
    ASSERT_TRUE(Tests::WaitForFocus(app, "addIdentityButton"));
    auto* add = app.Item("addIdentityButton");
    EXPECT_EQ(add->property("text").toString(), App::Localization::Text("files.addIdentity"));
    const auto depth = app.Navigator().Depth(1);
    ASSERT_TRUE(Tests::KeyTo(app, add, Qt::Key_Space));
    EXPECT_TRUE(Tests::Eventually([&] { return app.Navigator().Depth(1) == depth + 1; }));

    // What the add form stores is the page's choice once it is listed.
    const auto added = StoreIdentity(app, "added");
    ASSERT_TRUE(Tests::Eventually([&] { return page->IdentityNames().size() == 3; }));
    EXPECT_EQ(page->IdentityNames().value(page->IdentityIndex()), added.Name);
    Q_UNUSED(first);
}

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "tests/app/shell/ShellFakes.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::DialogService;
using App::Framework::Generation;
using App::Framework::Guard;
using App::Framework::Lifetime;
using App::Framework::Navigator;
using App::Framework::PageViewModel;

namespace {

// A page that writes its appearances into a shared journal.
class JournalPage : public PageViewModel {
public:
    JournalPage(QString name, QStringList& journal, bool keepOnBack = false)
        : m_name(std::move(name)), m_journal(journal), m_keepOnBack(keepOnBack)
    {
    }
    QUrl PageUrl() const override { return {}; }
    bool OnBackRequested() override { return m_keepOnBack; }
    Guard TakeGuard() const { return Alive(); }

protected:
    void OnAppearing() override { m_journal.append(QStringLiteral("+") + m_name); }
    void OnDisappearing() override { m_journal.append(QStringLiteral("-") + m_name); }

private:
    QString m_name;
    QStringList& m_journal;
    bool m_keepOnBack;
};

struct Shell {
    QStringList journal;
    std::unique_ptr<Navigator> navigator;

    Shell()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        for (const auto* name : {"dashboard", "tools", "settings"}) {
            roots.push_back(std::make_unique<JournalPage>(QString::fromLatin1(name), journal));
        }
        navigator = std::make_unique<Navigator>(std::move(roots));
    }
    std::unique_ptr<PageViewModel> Page(const char* name, bool keepOnBack = false)
    {
        return std::make_unique<JournalPage>(QString::fromLatin1(name), journal, keepOnBack);
    }
    QStringList Take() { return std::exchange(journal, {}); }
};

} // namespace

// One visible page at a time: every change makes the old page disappear
// before the new one appears, across pushes, pops, tab switches and modal
// pages, and nothing appears before the window is shown.
TEST(NavigatorTest, AppearingAndDisappearingFollowTheVisiblePage)
{
    Shell shell;
    auto& nav = *shell.navigator;
    EXPECT_TRUE(shell.Take().isEmpty());
    EXPECT_EQ(nav.ShownPage(), nullptr);

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    };
    const std::vector<Step> steps = {
        {"window shown", [&] { nav.SetWindowShown(true); }, {"+dashboard"}},
        {"push", [&] { nav.Push(shell.Page("detail")); }, {"-dashboard", "+detail"}},
        {"other tab", [&] { nav.SetCurrentTab(1); }, {"-detail", "+tools"}},
        {"same tab again", [&] { nav.SetCurrentTab(1); }, {}},
        {"tab out of range", [&] { nav.SetCurrentTab(7); }, {}},
        {"modal", [&] { nav.PushModal(shell.Page("lock")); }, {"-tools", "+lock"}},
        {"tab under modal", [&] { nav.SetCurrentTab(0); }, {}},
        {"modal gone", [&] { nav.PopModal(); }, {"-lock", "+detail"}},
        {"pop", [&] { nav.Pop(); }, {"-detail", "+dashboard"}},
        {"pop at root", [&] { nav.Pop(); }, {}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(shell.Take(), step.expected) << step.what;
    }
    EXPECT_EQ(nav.ShownPage(), nav.Root(0));
}

// Popping to the root closes every page above it at once; pages that were
// never on top never appear, and the QML stack is told the new depth once.
TEST(NavigatorTest, PopToRootClosesEveryPageAboveTheRoot)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    QPointer<PageViewModel> first = nav.Push(shell.Page("first"));
    QPointer<PageViewModel> second = nav.Push(shell.Page("second"));
    shell.Take();
    QList<int> depths;
    QObject::connect(&nav, &Navigator::pagesPopped, [&](int stack, int depth) {
        EXPECT_EQ(stack, 0);
        depths.append(depth);
    });

    nav.PopToRoot();

    EXPECT_EQ(shell.Take(), (QStringList{"-second", "+dashboard"}));
    EXPECT_EQ(depths, QList<int>{1});
    EXPECT_EQ(nav.Depth(0), 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsClosed() && second->IsClosed());
    // Deleted from the event loop, after the caller's handler returned.
    Tests::Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// A back request pops the top page unless that page keeps itself (the lock
// screen); a tab root is never popped.
TEST(NavigatorTest, BackRequestsRespectPagesThatRefuseToGo)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    EXPECT_FALSE(nav.goBack());
    EXPECT_FALSE(nav.CanGoBack());

    nav.Push(shell.Page("detail"));
    nav.PushModal(shell.Page("lock", /*keepOnBack*/ true));
    EXPECT_FALSE(nav.goBack());
    EXPECT_EQ(nav.ModalDepth(), 1);
    EXPECT_EQ(nav.Depth(0), 2);

    nav.PopModal();
    EXPECT_TRUE(nav.goBack());
    EXPECT_EQ(nav.Depth(0), 1);
}

TEST(NavigatorTest, RefusesMissingPages)
{
    Shell shell;
    EXPECT_THROW(shell.navigator->Push(nullptr), Core::ArgumentError);
    EXPECT_THROW(Navigator(std::vector<std::unique_ptr<PageViewModel>>{}), Core::ArgumentError);
}

// A reply that lands after its page was popped (still alive until the event
// loop deletes it) or after a newer request started is dropped.
TEST(PageLifetimeTest, GuardsFailOnceThePageClosesOrANewerRequestStarts)
{
    Shell shell;
    auto& nav = *shell.navigator;
    auto* page = static_cast<JournalPage*>(nav.Push(shell.Page("detail")));
    const auto guard = page->TakeGuard();
    EXPECT_TRUE(guard);
    nav.Pop();
    EXPECT_FALSE(guard);

    Guard outlived;
    {
        Lifetime lifetime;
        Generation loads(lifetime);
        auto older = loads.Next();
        auto newer = loads.Next();
        EXPECT_FALSE(older);
        EXPECT_TRUE(newer);
        loads.Invalidate();
        EXPECT_FALSE(newer);
        outlived = loads.Next();
        EXPECT_TRUE(outlived);
    }
    // The owner is gone; the guard still answers, without touching it.
    EXPECT_FALSE(outlived);
    EXPECT_FALSE(Guard());
}

// Questions are shown one at a time in the order asked; an alert has no
// accept; a service that goes away answers "cancel" to everybody waiting.
TEST(DialogServiceTest, AnswersQuestionsInOrder)
{
    auto dialogs = std::make_unique<DialogService>();
    int changes = 0;
    QObject::connect(dialogs.get(), &DialogService::changed, [&] { ++changes; });

    auto first = dialogs->ConfirmAsync("Delete?", "<b>lab</b> goes", "Delete", "Keep");
    auto second = dialogs->AlertAsync("Done", "Deleted", "OK");
    auto third = dialogs->ConfirmAsync("Again?", "", "Yes", "No");
    ASSERT_TRUE(dialogs->IsOpen());
    EXPECT_TRUE(dialogs->IsQuestion());
    EXPECT_EQ(dialogs->Title(), "Delete?");
    EXPECT_EQ(dialogs->Message(), "<b>lab</b> goes");
    EXPECT_EQ(changes, 1);

    dialogs->answer(true);
    EXPECT_TRUE(Core::Async::WaitFor(std::move(first)));
    EXPECT_FALSE(dialogs->IsQuestion());
    EXPECT_EQ(dialogs->CancelText(), "OK");

    dialogs->answer(true);
    Core::Async::WaitFor(std::move(second));
    EXPECT_EQ(dialogs->Title(), "Again?");

    dialogs.reset();
    EXPECT_FALSE(Core::Async::WaitFor(std::move(third)));
}

#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/shell/LockPageViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Shell::LockPageViewModel;
using Tests::Settle;

// A tap while an attempt runs starts no second prompt; a refused password
// shows the failure text, which the next attempt hides before it asks; a
// success raises Unlocked once.
TEST(LockPageTest, OneAttemptAtATimeAndFailureTextBetween)
{
    Tests::FakeAuthenticator auth;
    LockPageViewModel page(auth);
    QSignalSpy unlocked(&page, &LockPageViewModel::Unlocked);

    auth.Prompt.Closed = true;
    page.unlock(QStringLiteral("wrong"));
    page.unlock(QStringLiteral("right"));
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(auth.Prompts, 1);
    auth.Prompt.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.IsBusy(); }));
    EXPECT_EQ(page.StatusText(), App::Localization::AppStrings::Get(QStringLiteral("lock.failed")));
    EXPECT_EQ(page.StatusTone(), App::Theme::Tone::Danger);
    EXPECT_EQ(unlocked.size(), 0);

    auth.Prompt.Closed = true;
    page.unlock(QStringLiteral("right"));
    EXPECT_TRUE(page.StatusText().isEmpty());
    auth.Prompt.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.IsBusy(); }));
    EXPECT_EQ(unlocked.size(), 1);
    EXPECT_TRUE(page.StatusText().isEmpty());
}

// Nothing typed unlocks nothing, and an authenticator that throws has not
// authenticated anybody.
TEST(LockPageTest, EmptyPasswordAndFailingAuthenticatorStayLocked)
{
    struct Throwing final : Core::Security::IBiometricAuthService {
        QCoro::Task<bool> IsAvailableAsync() override { co_return true; }
        QCoro::Task<bool> AuthenticateAsync(QString, QString, Core::Async::CancellationToken) override
        {
            throw std::runtime_error("module crashed");
            co_return true;
        }
    };
    Throwing throwing;
    Tests::FakeAuthenticator scripted;
    scripted.AcceptedPassword.clear();
    for (Core::Security::IBiometricAuthService* auth :
         {static_cast<Core::Security::IBiometricAuthService*>(&throwing),
          static_cast<Core::Security::IBiometricAuthService*>(&scripted)}) {
        LockPageViewModel page(*auth);
        QSignalSpy unlocked(&page, &LockPageViewModel::Unlocked);
        Core::Async::WaitFor(page.TryUnlockAsync(QString()));
        EXPECT_EQ(unlocked.size(), 0);
        EXPECT_FALSE(page.StatusText().isEmpty());
        EXPECT_FALSE(page.IsBusy());
    }
}

// Back requests leave the lock page in place; a lock page closed while its
// attempt runs raises nothing when the answer comes.
TEST(LockPageTest, BackLeavesItAndAClosedPageStaysQuiet)
{
    Tests::FakeAuthenticator auth;
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<LockPageViewModel>(auth)); // any page will do as a root
    App::Framework::Navigator navigator(std::move(roots));
    navigator.SetWindowShown(true);

    auto* lock = static_cast<LockPageViewModel*>(navigator.PushModal(std::make_unique<LockPageViewModel>(auth)));
    EXPECT_FALSE(navigator.goBack());
    EXPECT_EQ(navigator.ModalDepth(), 1);

    int unlocked = 0;
    QObject::connect(lock, &LockPageViewModel::Unlocked, [&] { ++unlocked; });
    auth.Prompt.Closed = true;
    lock->unlock(QStringLiteral("right"));
    EXPECT_TRUE(Tests::ClosePageMidway(navigator, lock, [&] { auth.Prompt.Open(); }));
    EXPECT_EQ(unlocked, 0);
}

#include "app/platform/BiometricAuthService.h"
#include "app/platform/WindowLifecycle.h"
#include "core/async/WaitFor.h"
#include "tests/support/SshdFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Tollgard;
using App::Platform::BiometricAuthService;
using App::Platform::WindowLifecycle;

namespace {

// The PAM check needs an account whose password the test knows; making one
// needs root. Without it the test skips, and fails under CI.
#define TOLLGARD_REQUIRE_TEST_ACCOUNT()                                                                                \
    do {                                                                                                               \
        std::optional<QString> reason;                                                                                 \
        if (::geteuid() != 0) {                                                                                        \
            reason = QStringLiteral("not root, so no throwaway account can be made");                                  \
        } else {                                                                                                       \
            reason = Tests::SshdFixture::EnsureTestAccount();                                                          \
        }                                                                                                              \
        TOLLGARD_REQUIRE_AVAILABLE("throwaway account", reason);                                                       \
    } while (false)

} // namespace

// The system's own password check, through PAM under the application's
// service name: the account's password unlocks; a wrong one, an empty one
// and an unknown account do not.
TEST(BiometricAuthServiceTest, ChecksTheAccountPasswordThroughPam)
{
    TOLLGARD_REQUIRE_TEST_ACCOUNT();
    BiometricAuthService owner(QString::fromLatin1(Tests::SshdFixture::User));
    EXPECT_TRUE(Core::Async::WaitFor(owner.IsAvailableAsync()));

    struct Case {
        const char* name;
        QString user;
        QString password;
        bool accepted;
    };
    const QString user = QString::fromLatin1(Tests::SshdFixture::User);
    const QString password = QString::fromLatin1(Tests::SshdFixture::Password);
    const Case cases[] = {
        {"right password", user, password, true},
        {"wrong password", user, password + QStringLiteral("x"), false},
        {"empty password", user, QString(), false},
        {"unknown account", QStringLiteral("tgnosuchuser"), password, false},
    };
    for (const auto& c : cases) {
        BiometricAuthService service(c.user);
        EXPECT_EQ(Core::Async::WaitFor(service.AuthenticateAsync(QStringLiteral("Unlock"), c.password,
                                                                 Core::Async::CancellationToken::None())),
                  c.accepted)
            << c.name;
    }
}

// The current process's account is the one asked about.
TEST(BiometricAuthServiceTest, DefaultsToTheCurrentAccount)
{
    BiometricAuthService service;
    EXPECT_FALSE(service.UserName().isEmpty());
    EXPECT_FALSE(Core::Async::WaitFor(
        service.AuthenticateAsync(QStringLiteral("Unlock"), QString(), Core::Async::CancellationToken::None())));
}

// Minimising or hiding stops the window once until the application is
// active again; the privacy cover is up exactly while it is not active, one
// cover however often it goes inactive; going active again activates.
TEST(WindowLifecycleTest, StoppedActivatedAndPrivacyCover)
{
    WindowLifecycle lifecycle;
    QSignalSpy stopped(&lifecycle, &WindowLifecycle::Stopped);
    QSignalSpy activated(&lifecycle, &WindowLifecycle::Activated);
    QSignalSpy cover(&lifecycle, &WindowLifecycle::PrivacyCoverChanged);

    lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_FALSE(lifecycle.IsPrivacyCoverShown());

    // Another application takes the focus: covered, not stopped.
    lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive);
    lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(lifecycle.IsPrivacyCoverShown());
    EXPECT_EQ(cover.size(), 1);
    EXPECT_EQ(stopped.size(), 0);

    lifecycle.OnVisibilityChanged(QWindow::Minimized);
    lifecycle.OnVisibilityChanged(QWindow::Hidden);
    EXPECT_EQ(stopped.size(), 1);

    lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(activated.size(), 2);
    EXPECT_FALSE(lifecycle.IsPrivacyCoverShown());
    EXPECT_EQ(cover.size(), 2);
    // Active while already active is no new activation.
    lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(activated.size(), 2);

    lifecycle.OnVisibilityChanged(QWindow::Minimized);
    EXPECT_EQ(stopped.size(), 2);
}

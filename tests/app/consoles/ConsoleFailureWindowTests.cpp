// What a console page says when its connection is refused, in the real
// window, against real peers: a wrong RDP password in German, by keyboard
// from quick RDP to FreeRDP's shadow server; an SSH endpoint whose server
// shows another host key than the one pinned. A QML warning fails.
#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ConsoleViewModel.h"
#include "app/pages/tools/QuickRdpViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshdFixture.h"

#include <QPointer>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Credentials::IdentityCredential;

namespace {

class ConsoleFailureWindow : public ::testing::Test {
protected:
    void TearDown() override { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }

    bool Open(const char* language)
    {
        App::Localization::AppStrings::Apply(QString::fromLatin1(language));
        if (!app.Open()) {
            return false;
        }
        app.window->resize(640, 480);
        Tests::Settle();
        return true;
    }

    // Tab until the named control holds the focus.
    bool TabTo(const char* name)
    {
        for (int presses = 0; presses < 30; ++presses) {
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

    // The console page's status line as the window shows it.
    QString ConsoleStatus() const
    {
        auto* line = app.Item("consoleStatus");
        return line ? QQmlProperty::read(line, QStringLiteral("text")).toString() : QString();
    }

    Tests::WindowHarness app;
};

} // namespace

// Quick RDP with a wrong password: the certificate question by keyboard, then
// the console page says that the server refused the login, in German, with
// no word of the RDP library's (its line is for the log).
TEST_F(ConsoleFailureWindow, AWrongRdpPasswordIsARefusedLogin)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = Tests::FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
        IdentityCredential{QUuid::createUuid(), QStringLiteral("desktop"),
                           QString::fromLatin1(Tests::FreeRdpShadowServer::User), QStringLiteral("not-the-password")}));
    ASSERT_TRUE(Open("de"));
    app.shell->Routes().OpenTool(App::Pages::ToolPage::QuickRdp);
    QPointer<App::Pages::QuickRdpViewModel> quick =
        qobject_cast<App::Pages::QuickRdpViewModel*>(app.Navigator().ShownPage());
    ASSERT_TRUE(quick);
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("127.0.0.1:%1").arg(server->Port())));
    ASSERT_TRUE(TabTo("identityPicker"));
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Down));
    ASSERT_TRUE(Tests::WaitUntil([&] { return quick->IdentityIndex() == 0; }, "the identity chosen"));
    ASSERT_TRUE(TabTo("connectButton"));
    ASSERT_TRUE(Tests::KeyTo(app, "connectButton", Qt::Key_Return));

    ASSERT_TRUE(Tests::WaitUntil(
        [&] { return qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage()) != nullptr; },
        "the console page"));
    auto* console = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
    auto& dialogs = *app.shell->Dialogs();
    ASSERT_TRUE(Tests::WaitUntil([&] { return dialogs.IsOpen(); }, "the certificate question"));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    QTest::keyClick(app.window, Qt::Key_Return);

    const QString refused = QStringLiteral(
        "Die Remotedesktopverbindung ist fehlgeschlagen. 127.0.0.1 hat Benutzername, Passwort oder Schlüssel abgelehnt.");
    EXPECT_TRUE(Tests::WaitUntil([&] { return console->StatusText() == refused && console->Ended(); },
                                 "the refused login on the page"))
        << console->StatusText().toStdString() << "\n"
        << server->Output().toStdString();
    // The client's complaint comes after the refusal and changes nothing.
    Tests::Settle();
    EXPECT_EQ(ConsoleStatus(), refused);
    EXPECT_FALSE(console->StatusText().contains(QStringLiteral("ironrdp")));
}

// A stored SSH endpoint whose server shows another key than the one pinned:
// the console says so with both fingerprints, and that the endpoint's Test
// shows the new one and takes it.
TEST_F(ConsoleFailureWindow, AChangedHostKeySaysWhereToAcceptTheNewOne)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const IdentityCredential login{QUuid::createUuid(), QStringLiteral("lab"),
                                   QString::fromLatin1(Tests::SshdFixture::User),
                                   QString::fromLatin1(Tests::SshdFixture::Password)};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    const auto endpoint =
        Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::Ssh, QStringLiteral("lab"),
                                                sshd->Address(), {Core::Endpoints::AuthMethod::Identity, login.Id});
    Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
    const QString pinned = QStringLiteral("SHA256:") + QString(43, QLatin1Char('A'));
    Core::Async::WaitFor(app.services->Stores.HostKeys->SaveFingerprintAsync(endpoint.Id, pinned));
    ASSERT_TRUE(Open("en"));
    app.shell->Routes().OpenSshConsole(endpoint);
    const QString advice =
        QStringLiteral("To look at the new fingerprint and accept it, edit the endpoint and choose Test.");
    ASSERT_TRUE(Tests::WaitUntil([&] { return ConsoleStatus().endsWith(advice); }, "the changed key on the page"))
        << ConsoleStatus().toStdString();
    EXPECT_TRUE(ConsoleStatus().contains(pinned)) << ConsoleStatus().toStdString();
    EXPECT_TRUE(ConsoleStatus().startsWith(QStringLiteral("The console connection failed.")))
        << ConsoleStatus().toStdString();
}

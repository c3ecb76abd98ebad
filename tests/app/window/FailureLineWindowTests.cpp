// Failure lines in the real window, against the loopback sshd: a line goes
// once the choice it was about changes, and a changed host key says where to
// look at and accept the new one. A QML warning fails.
#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/EditorPage.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshdFixture.h"

#include <QPointer>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Credentials::IdentityCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

class FailureLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        sshd = Tests::SshdFixture::Start();
        ASSERT_TRUE(sshd);
        // No lookups leave this machine.
        Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    }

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

    IdentityCredential Store(const char* name, const QString& password)
    {
        const IdentityCredential identity{QUuid::createUuid(), QString::fromLatin1(name),
                                          QString::fromLatin1(Tests::SshdFixture::User), password};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        return identity;
    }

    // The text a status line item shows, or nothing while it is hidden.
    QString Shown(const char* name) const
    {
        auto* line = app.Item(name);
        return line ? QQmlProperty::read(line, QStringLiteral("text")).toString() : QString();
    }

    // Tab (or Backtab) until the named control holds the focus.
    bool StepTo(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int presses = 0; presses < 30; ++presses) {
            auto* item = app.Item(name);
            if (item && item->hasActiveFocus()) {
                return true;
            }
            auto* before = app.window->activeFocusItem();
            QTest::keyClick(app.window, Qt::Key_Tab, modifiers);
            Tests::WaitUntil([&] { return app.window->activeFocusItem() != before; }, "Tab to move the focus",
                             std::chrono::seconds(5));
        }
        return false;
    }

    // Answers the window's questions with Return (the accept) until `done`.
    template<typename Done>
    void AcceptUntil(Done done)
    {
        auto& dialogs = *app.shell->Dialogs();
        ASSERT_TRUE(Tests::WaitUntil(
            [&] {
                if (dialogs.IsOpen() && Tests::WaitForDialogKeys(app)) {
                    QTest::keyClick(app.window, Qt::Key_Return);
                    Tests::Settle();
                }
                return !dialogs.IsOpen() && done();
            },
            "the questions answered and the work done"));
    }

    std::unique_ptr<Tests::SshdFixture> sshd;
    Tests::WindowHarness app;
};

} // namespace

// The editor's identity test refused with one identity: the line goes as
// soon as the other identity is chosen with the picker, and the test with it
// passes.
TEST_F(FailureLines, TheEditorsRefusalGoesWithTheIdentityItWasAbout)
{
    Store("wrong", QStringLiteral("not the password"));
    Store("right", QString::fromLatin1(Tests::SshdFixture::Password));
    ASSERT_TRUE(Open("en"));
    auto* editor = Tests::OpenSshEditorWithIdentity(app, QStringLiteral("127.0.0.1:%1").arg(sshd->Port()));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->IdentityChoice()->Items().value(editor->IdentityChoice()->Index()), QStringLiteral("wrong"));

    ASSERT_TRUE(StepTo("testIdentityConnectionButton"));
    ASSERT_TRUE(Tests::KeyTo(app, "testIdentityConnectionButton", Qt::Key_Return));
    AcceptUntil([&] { return !editor->IdentitySshTest()->IsTesting(); });
    const QString refused =
        QStringLiteral("The SSH connection failed. 127.0.0.1 refused the user name, password or key.");
    ASSERT_TRUE(Tests::WaitUntil([&] { return Shown("identitySshStatus") == refused; }, "the refusal on the line"))
        << editor->IdentitySshTest()->Text().toStdString();

    ASSERT_TRUE(StepTo("identityPicker", Qt::ShiftModifier)) << "Backtab from Test reaches the picker";
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Down));
    ASSERT_TRUE(Tests::WaitUntil(
        [&] {
            return editor->IdentityChoice()->Items().value(editor->IdentityChoice()->Index()) ==
                   QStringLiteral("right");
        },
        "the other identity chosen"));
    EXPECT_TRUE(Tests::WaitUntil([&] { return app.Item("identitySshStatus") == nullptr; }, "the old refusal gone"))
        << Shown("identitySshStatus").toStdString();

    ASSERT_TRUE(StepTo("testIdentityConnectionButton"));
    ASSERT_TRUE(Tests::KeyTo(app, "testIdentityConnectionButton", Qt::Key_Return));
    AcceptUntil([&] { return !editor->IdentitySshTest()->IsTesting(); });
    EXPECT_EQ(editor->IdentitySshTest()->StatusTone(), App::Theme::Tone::Success)
        << editor->IdentitySshTest()->Text().toStdString();
}

// Quick SSH in German: Enter without an identity asks for one; an identity
// stored meanwhile (in the credential manager) and chosen with the picker
// takes the request away.
TEST_F(FailureLines, QuickSshAsksForACredentialOnlyUntilOneIsChosen)
{
    ASSERT_TRUE(Open("de"));
    app.shell->Routes().OpenTool(App::Pages::ToolPage::QuickSsh);
    QPointer<App::Pages::QuickSshViewModel> page =
        qobject_cast<App::Pages::QuickSshViewModel*>(app.Navigator().ShownPage());
    ASSERT_TRUE(page);
    page->setAuthMethod(App::Pages::QuickSshViewModel::IdentityMethod);
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
    const QString request =
        QStringLiteral("Wählen Sie Anmeldedaten und geben Sie bei einem SSH-Schlüssel den Benutzernamen ein.");
    ASSERT_TRUE(Tests::WaitUntil([&] { return page->StatusText() == request; }, "the request for a credential"));

    Store("lab", QString::fromLatin1(Tests::SshdFixture::Password));
    ASSERT_TRUE(Tests::WaitUntil([&] { return page->IdentityNames().size() == 1; }, "the new identity listed"));
    EXPECT_EQ(page->StatusText(), request) << "listed, it is not chosen yet";
    ASSERT_TRUE(StepTo("identityPicker"));
    ASSERT_TRUE(Tests::KeyTo(app, "identityPicker", Qt::Key_Down));
    ASSERT_TRUE(Tests::WaitUntil([&] { return page->IdentityIndex() == 0; }, "the identity chosen"));
    EXPECT_TRUE(Tests::WaitUntil([&] { return page->StatusText().isEmpty(); }, "the request gone"))
        << page->StatusText().toStdString();
}

// A stored Linux endpoint whose pinned host key is not the server's: the
// detail page's line, in German, names both fingerprints and then says that
// the endpoint's Test shows the new one and takes it.
TEST_F(FailureLines, AChangedHostKeySaysWhereToAcceptTheNewOne)
{
    const auto login = Store("lab", QString::fromLatin1(Tests::SshdFixture::Password));
    auto endpoint =
        EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("lab"),
                               QStringLiteral("127.0.0.1:%1").arg(sshd->Port()), {AuthMethod::Identity, login.Id});
    Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
    const QString pinned = QStringLiteral("SHA256:") + QString(43, QLatin1Char('A'));
    Core::Async::WaitFor(app.services->Stores.HostKeys->SaveFingerprintAsync(endpoint.Id, pinned));
    ASSERT_TRUE(Open("de"));
    app.shell->Routes().OpenEndpointDetail(endpoint);

    const QString advice = QStringLiteral("Um den neuen Fingerabdruck anzusehen und zu übernehmen, bearbeiten Sie den "
                                          "Endpunkt und wählen Sie „Testen“.");
    ASSERT_TRUE(Tests::WaitUntil([&] { return Shown("statusLabel").endsWith(advice); }, "the changed key on the line"))
        << Shown("statusLabel").toStdString();
    const QString text = Shown("statusLabel");
    EXPECT_TRUE(text.contains(pinned)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bestätigt war"))) << text.toStdString();
    EXPECT_EQ(QQmlProperty::read(app.Item("statusLabel"), QStringLiteral("tone")).toInt(),
              static_cast<int>(App::Theme::Tone::Warning));
}

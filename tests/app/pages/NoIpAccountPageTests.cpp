#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/settings/NoIpAccountViewModel.h"
#include "core/async/WaitFor.h"
#include "core/dyndns/NoIpUpdateCoordinator.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/dyndns/PublicIpProbe.h"
#include "core/http/HttpStatusText.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tollgard;
using App::Framework::Navigator;
using App::Framework::PageViewModel;
using App::Pages::NoIpAccountViewModel;
using Core::Async::WaitFor;
using Core::DynDns::NoIpCredentials;
using Core::DynDns::NoIpUpdateResult;
using Core::DynDns::PreferredNetworkInterface;
using Tone = App::Theme::Tone;

namespace {

NoIpUpdateResult Ok(const QString& message, const QString& address)
{
    return Core::DynDns::NoIpUpdate{message, address, Core::DynDns::NoIpReply::Updated};
}

NoIpUpdateResult Refusal(const QString& message, Core::FailureKind kind, std::optional<Core::UserText> statement,
                         Core::FailureStage stage)
{
    return Core::Fail(Core::Failure(kind, message, std::move(statement), stage));
}

class TabPage : public PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

class FakeAccountStore final : public Core::DynDns::INoIpCredentialStore {
public:
    std::optional<NoIpCredentials> Stored;
    bool ReadFails = false;
    bool WriteFails = false;
    QList<NoIpCredentials> Saves;
    Tests::Gate Reads;

    QCoro::Task<std::optional<NoIpCredentials>> GetAsync() override
    {
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        if (ReadFails) {
            throw std::runtime_error("stored account is not JSON");
        }
        auto copy = Stored;
        co_return copy;
    }
    QCoro::Task<> SaveAsync(NoIpCredentials credentials) override
    {
        if (WriteFails) {
            throw std::runtime_error("keyring locked");
        }
        Saves.append(credentials);
        Stored = credentials;
        co_return;
    }
};

class FakeState final : public Core::DynDns::INoIpStateStore {
public:
    std::optional<QString> Address;
    QCoro::Task<std::optional<QString>> GetLastKnownIpAsync() override
    {
        auto copy = Address;
        co_return copy;
    }
    QCoro::Task<> SaveLastKnownIpAsync(QString address) override
    {
        Address = address;
        co_return;
    }
};

class FakeCoordinator final : public Core::DynDns::INoIpUpdateCoordinator {
public:
    bool BothActive = false;
    bool Throws = false;
    NoIpUpdateResult Result = Ok(QStringLiteral("Host name updated: 203.0.113.7"), "203.0.113.7");
    QList<PreferredNetworkInterface> Forced;
    Tests::Gate Updates;

    QCoro::Task<> EnsureUpdatedAsync(Core::Async::CancellationToken) override { co_return; }
    QCoro::Task<NoIpUpdateResult> ForceUpdateAsync(PreferredNetworkInterface kind,
                                                   Core::Async::CancellationToken token) override
    {
        Forced.append(kind);
        co_await Updates.PassAsync(token);
        if (Throws) {
            throw std::runtime_error("preferences are read-only");
        }
        auto copy = Result;
        co_return copy;
    }
    bool AreBothInterfacesActive() override { return BothActive; }
};

struct Fixture {
    FakeAccountStore store;
    FakeState state;
    FakeCoordinator coordinator;
    std::unique_ptr<Navigator> navigator;

    Fixture()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        roots.push_back(std::make_unique<TabPage>());
        navigator = std::make_unique<Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
    }
    NoIpAccountViewModel* Open()
    {
        return static_cast<NoIpAccountViewModel*>(
            navigator->Push(std::make_unique<NoIpAccountViewModel>(store, coordinator, state)));
    }
    NoIpAccountViewModel* OpenLoaded()
    {
        auto* page = Open();
        EXPECT_TRUE(Tests::Eventually([&] { return page->Loaded(); }));
        return page;
    }
};

void Fill(NoIpAccountViewModel* page, const QString& user, const QString& password, const QString& host)
{
    page->SetUsername(user);
    page->SetPassword(password);
    page->SetHostname(host);
}

} // namespace

// The form is what the stores hold, and stays disabled until both answered;
// a failing read opens the form empty and says why.
TEST(NoIpAccountPageTest, Load)
{
    {
        Fixture f;
        f.store.Stored = NoIpCredentials{"user", " pw ", "home.ddns.net", true};
        f.state.Address = QStringLiteral("198.51.100.4");
        f.store.Reads.Closed = true;
        auto* page = f.Open();
        Tests::Settle();
        EXPECT_FALSE(page->Loaded());
        // Nothing is stored while the form is not in.
        WaitFor(page->SaveAsync());
        EXPECT_TRUE(f.store.Saves.isEmpty());
        f.store.Reads.Open();
        ASSERT_TRUE(Tests::Eventually([&] { return page->Loaded(); }));
        EXPECT_EQ(page->Username(), QStringLiteral("user"));
        EXPECT_EQ(page->Password(), QStringLiteral(" pw "));
        EXPECT_EQ(page->Hostname(), QStringLiteral("home.ddns.net"));
        EXPECT_TRUE(page->Enabled());
        EXPECT_EQ(page->StatusText(), QStringLiteral("Last address reported to No-IP: 198.51.100.4"));
        EXPECT_EQ(page->StatusTone(), Tone::Neutral);
    }
    {
        Fixture f;
        auto* page = f.OpenLoaded();
        EXPECT_TRUE(page->Username().isEmpty());
        EXPECT_FALSE(page->Enabled());
        EXPECT_TRUE(page->StatusText().isEmpty());
    }
    {
        Fixture f;
        f.store.ReadFails = true;
        f.state.Address = QStringLiteral("198.51.100.4");
        auto* page = f.OpenLoaded();
        EXPECT_EQ(page->StatusText(),
                  QStringLiteral(
                      "Reading the stored account failed. Something went wrong. Details: stored account is not JSON"));
        EXPECT_EQ(page->StatusTone(), Tone::Danger);
    }
}

// What the form accepts: trimmed user and host names, the password as typed;
// blanks, a ':' in the user name and control characters anywhere refused.
TEST(NoIpAccountPageTest, Validation)
{
    struct Case {
        QString user, password, host;
        QString error;
    };
    const QString required = QStringLiteral("Enter the user name, the password and the host name.");
    const QString control = QStringLiteral("The user name, password and host name cannot contain control characters.");
    const Case cases[] = {
        {"", "pw", "h.ddns.net", required},
        {"u", "   ", "h.ddns.net", required},
        {"u", "pw", " \t", required},
        {"me:you", "pw", "h.ddns.net", QStringLiteral("A No-IP user name cannot contain \":\".")},
        {"me\nyou", "pw", "h.ddns.net", control},
        {"u", "p\rw", "h.ddns.net", control},
        {"u", "pw", "h.ddns.net\u007f", control},
        {"  jürg@example.ch ", " p:w ", " h.ddns.net ", {}},
    };
    for (const auto& c : cases) {
        const auto built = NoIpAccountViewModel::BuildAccount(c.user, c.password, c.host, false);
        const QString error = built.Error
                                  ? App::Framework::Failures::Sentence(App::Framework::Failures::Invalid(*built.Error))
                                  : QString();
        EXPECT_EQ(error, c.error) << c.user.toStdString();
        EXPECT_EQ(built.Account.has_value(), c.error.isEmpty());
    }
    const auto built = NoIpAccountViewModel::BuildAccount("  jürg@example.ch ", " p:w ", " h.ddns.net ", false);
    EXPECT_EQ(*built.Account, (NoIpCredentials{"jürg@example.ch", " p:w ", "h.ddns.net", false}));

    // The page shows the reason and stores nothing, on Save and Update now alike.
    Fixture f;
    auto* page = f.OpenLoaded();
    Fill(page, "me:you", "pw", "h.ddns.net");
    WaitFor(page->SaveAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("A No-IP user name cannot contain \":\"."));
    WaitFor(page->UpdateNowAsync());
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    EXPECT_TRUE(f.store.Saves.isEmpty());
    EXPECT_TRUE(f.coordinator.Forced.isEmpty());
    EXPECT_FALSE(page->Updating());
}

// Save stores the form and says so in the neutral tone; a refused write is
// shown and the button is usable again.
TEST(NoIpAccountPageTest, Save)
{
    Fixture f;
    auto* page = f.OpenLoaded();
    Fill(page, " u ", "pw", "h.ddns.net");
    WaitFor(page->SaveAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Account saved."));
    EXPECT_EQ(page->StatusTone(), Tone::Neutral);
    ASSERT_EQ(f.store.Saves.size(), 1);
    EXPECT_EQ(f.store.Saves[0], (NoIpCredentials{"u", "pw", "h.ddns.net", false}));

    f.store.WriteFails = true;
    WaitFor(page->SaveAsync());
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("Saving the account failed. Something went wrong. Details: keyring locked"));
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    EXPECT_FALSE(page->Saving());

    // Update now stops at the refused write: no update goes out.
    WaitFor(page->UpdateNowAsync());
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("Saving the account failed. Something went wrong. Details: keyring locked"));
    EXPECT_TRUE(f.coordinator.Forced.isEmpty());
    EXPECT_FALSE(page->Updating());
}

// Update now stores the account (switch off included) and forces one update
// through the interface chosen where two are up; each outcome is shown and
// the button is usable again.
TEST(NoIpAccountPageTest, UpdateNow)
{
    Fixture f;
    auto* page = f.OpenLoaded();
    Fill(page, "u", "pw", "h.ddns.net");
    f.coordinator.Updates.Closed = true;
    page->updateNow();
    ASSERT_TRUE(Tests::Eventually([&] { return f.coordinator.Updates.Waiting() == 1; }));
    EXPECT_TRUE(page->Updating());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Updating…"));
    ASSERT_EQ(f.store.Saves.size(), 1);
    EXPECT_FALSE(f.store.Saves[0].Enabled);
    // A second click while one runs sends nothing more.
    WaitFor(page->UpdateNowAsync());
    f.coordinator.Updates.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Updating(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("Host name updated: 203.0.113.7"));
    EXPECT_EQ(page->StatusTone(), Tone::Success);

    // The provider's "badauth" is a refused login like any other; its own
    // refusals and a failed request are worded in the user's language.
    f.coordinator.Result = Refusal(QStringLiteral("No-IP refused the user name or password."),
                                   Core::FailureKind::LoginRefused, std::nullopt, Core::FailureStage::Login);
    WaitFor(page->UpdateNowAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("The update failed. No-IP refused the user name, password or key."));
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    {
        struct German {
            ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
        } german;
        App::Localization::AppStrings::Apply(QStringLiteral("de"));
        // The provider's HTTP status, as the service states it.
        const NoIpUpdateResult unavailable = Refusal(QStringLiteral("HTTP 503: "), Core::FailureKind::HostError,
                                                     Core::Http::StatusReason(503), Core::FailureStage::Command);
        const struct {
            NoIpUpdateResult result;
            const char* text;
        } cases[] = {
            {unavailable,
             "Die Aktualisierung ist fehlgeschlagen. Der Host hat einen Fehler gemeldet. Einzelheiten: Der Server "
             "antwortete mit 503 (Dienst nicht verfügbar)."},
            {f.coordinator.Result,
             "Die Aktualisierung ist fehlgeschlagen. No-IP hat Benutzername, Passwort oder Schlüssel abgelehnt."},
            {Refusal(QStringLiteral("The host name does not exist in this No-IP account."), Core::FailureKind::NotFound,
                     Core::UserText::Of("noIp.reply.noHost"), Core::FailureStage::Command),
             "Den Hostnamen gibt es in diesem No-IP-Konto nicht."},
            {Refusal(QStringLiteral("Host dynupdate.no-ip.com not found"), Core::FailureKind::HostNotFound,
                     std::nullopt, Core::FailureStage::Connect),
             "Die Aktualisierung ist fehlgeschlagen. Der Name ließ sich nicht auflösen. Prüfen Sie den Namen und die "
             "Namensauflösung (DNS) dieses Geräts."},
        };
        for (const auto& c : cases) {
            f.coordinator.Result = c.result;
            WaitFor(page->UpdateNowAsync());
            EXPECT_EQ(page->StatusText(), QString::fromUtf8(c.text));
            EXPECT_EQ(page->StatusTone(), Tone::Danger);
        }
        f.coordinator.Result = Ok(QStringLiteral("Host name updated: 203.0.113.7"), "203.0.113.7");
        WaitFor(page->UpdateNowAsync());
        EXPECT_EQ(page->StatusText(), QStringLiteral("Hostname aktualisiert: 203.0.113.7"));
    }

    f.coordinator.Throws = true;
    WaitFor(page->UpdateNowAsync());
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("The update failed. Something went wrong. Details: preferences are read-only"));
    EXPECT_FALSE(page->Updating());

    // With one interface kind up the choice is not offered and the system
    // routes; with both, the chosen one carries the update.
    EXPECT_FALSE(page->InterfaceChoiceShown());
    page->SetInterfaceIndex(2);
    f.coordinator.Throws = false;
    WaitFor(page->UpdateNowAsync());
    f.coordinator.BothActive = true;
    f.navigator->Push(std::make_unique<TabPage>());
    f.navigator->Pop();
    Tests::Settle();
    EXPECT_TRUE(page->InterfaceChoiceShown());
    WaitFor(page->UpdateNowAsync());
    QList<PreferredNetworkInterface> forced(9, PreferredNetworkInterface::Automatic);
    forced.append(PreferredNetworkInterface::Cellular);
    EXPECT_EQ(f.coordinator.Forced, forced);
}

// Closing the page during its load or its update ends the work without
// touching the page.
TEST(NoIpAccountPageTest, ClosedMidway)
{
    {
        Fixture f;
        f.store.Reads.Closed = true;
        auto* page = f.Open();
        Tests::Settle();
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.store.Reads.Open(); }));
    }
    {
        Fixture f;
        auto* page = f.OpenLoaded();
        Fill(page, "u", "pw", "h.ddns.net");
        f.coordinator.Updates.Closed = true;
        page->updateNow();
        ASSERT_TRUE(Tests::Eventually([&] { return f.coordinator.Updates.Waiting() == 1; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.coordinator.Updates.Open(); }));
    }
}

// The page over the device's own stores and the real coordinator, whose
// update goes to a stand-in provider: the reply's address becomes the last
// known one, which the next opening shows.
TEST(NoIpAccountPageTest, UpdatesAgainstTheProvider)
{
    using namespace Tollgard::Tests;
    ScopedTrustedAuthority trust{SharedLocalAuthority().Authority.Certificate};
    LocalHttpServer provider{{SharedLocalAuthority().Server, {}, QHostAddress(QHostAddress::AnyIPv4)}};
    QByteArray authorization;
    provider.SetHandler([&](const ReceivedRequest& request) {
        authorization = request.Headers.value("authorization");
        return ServerReply{200, "good 203.0.113.9"};
    });
    Device device;
    Core::DynDns::NoIpUpdateService::Settings settings;
    settings.UpdateEndpoint = provider.Url(QStringLiteral("/nic/update")).toString() + QStringLiteral("?hostname=");
    Core::DynDns::NoIpUpdateService updates(settings);
    Core::DynDns::PublicIpProbe probe;
    Core::DynDns::NoIpUpdateCoordinator coordinator(*device.NoIp, updates, probe, *device.Stores.NoIpState);

    std::vector<std::unique_ptr<PageViewModel>> roots;
    roots.push_back(std::make_unique<TabPage>());
    Navigator navigator(std::move(roots));
    navigator.SetWindowShown(true);
    auto* page = static_cast<NoIpAccountViewModel*>(
        navigator.Push(std::make_unique<NoIpAccountViewModel>(*device.NoIp, coordinator, *device.Stores.NoIpState)));
    ASSERT_TRUE(Eventually([&] { return page->Loaded(); }));
    Fill(page, "me@example.org", "secret", "lab.ddns.net");
    WaitFor(page->UpdateNowAsync());
    EXPECT_EQ(page->StatusText(), QStringLiteral("Host name updated: 203.0.113.9"));
    EXPECT_EQ(page->StatusTone(), Tone::Success);
    EXPECT_EQ(authorization, "Basic " + QByteArray("me@example.org:secret").toBase64());

    auto* again = static_cast<NoIpAccountViewModel*>(
        navigator.Push(std::make_unique<NoIpAccountViewModel>(*device.NoIp, coordinator, *device.Stores.NoIpState)));
    ASSERT_TRUE(Eventually([&] { return again->Loaded(); }));
    EXPECT_EQ(again->Hostname(), QStringLiteral("lab.ddns.net"));
    EXPECT_EQ(again->StatusText(), QStringLiteral("Last address reported to No-IP: 203.0.113.9"));
}

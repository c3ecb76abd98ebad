// The credential choice part without QML: what each style lists and
// chooses, and that the choice follows the credential, never its position.

#include "app/localization/AppStrings.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "core/credentials/Credentials.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::CredentialChoice;
using Core::Credentials::IdentityCredential;

namespace {

IdentityCredential Identity(const char* name)
{
    return {QUuid::createUuid(), QString::fromLatin1(name), QStringLiteral("admin"), QStringLiteral("pw")};
}

QString None() { return App::Localization::Text("editor.picker.none"); }
QString AddNew() { return App::Localization::Text("editor.picker.addNew"); }

} // namespace

// What each style lists and chooses on a first load, on a pick and when the
// chosen credential is deleted elsewhere.
TEST(CredentialChoiceTest, EachStyleListsAndChoosesItsWay)
{
    const auto a = Identity("a");
    const auto b = Identity("b");
    const auto c = Identity("c");
    struct Case {
        const char* Name;
        CredentialChoice::Style Style;
        QStringList Items;
        // The first load's choice, after picking "b", and after b is deleted.
        std::optional<QUuid> Loaded, Picked, AfterDelete;
    };
    const Case cases[] = {
        // A login's credential: the first one unless another was chosen.
        {"falls back to the first", {false, true, true}, {"a", "b", "c", AddNew()}, a.Id, b.Id, a.Id},
        // A node's host SSH: off until a credential is chosen.
        {"offers none", {true, false, true}, {None(), "a", "b", "c", AddNew()}, {}, b.Id, {}},
        // A quick connection: never a credential the user did not choose,
        // and never the next one in the list when the chosen one goes.
        {"chooses nothing itself", {false, false, false}, {"a", "b", "c"}, {}, b.Id, {}},
    };
    for (const auto& c0 : cases) {
        SCOPED_TRACE(c0.Name);
        CredentialChoice choice(c0.Style);
        EXPECT_TRUE(choice.Items().isEmpty());
        EXPECT_FALSE(choice.NoneStored());
        choice.Replace(QList{a, b, c});
        EXPECT_EQ(choice.Items(), c0.Items);
        EXPECT_EQ(choice.ChosenId(), c0.Loaded);
        choice.pick(static_cast<int>(c0.Items.indexOf(QStringLiteral("b"))));
        EXPECT_EQ(choice.ChosenId(), c0.Picked);
        EXPECT_EQ(choice.ChosenIn(QList{a, b, c})->Name, QStringLiteral("b"));
        choice.Replace(QList{a, c});
        EXPECT_EQ(choice.ChosenId(), c0.AfterDelete);
        EXPECT_EQ(choice.Index(), c0.AfterDelete ? (c0.Style.OffersNone ? 1 : 0) : (c0.Style.OffersNone ? 0 : -1));
    }
}

// Picking outside the credentials: "no credential" chooses none where it is
// offered, no position chooses none unless the list falls back to the
// first, and "Add new…" asks for the add form while the choice stays.
TEST(CredentialChoiceTest, PicksOutsideTheCredentials)
{
    const auto a = Identity("a");
    CredentialChoice host({true, false, true});
    host.Replace(QList{a}, a.Id);
    host.pick(0);
    EXPECT_EQ(host.ChosenId(), std::nullopt);
    EXPECT_EQ(host.Index(), 0);

    CredentialChoice login({false, true, true});
    login.Replace(QList{a});
    QSignalSpy adds(&login, &CredentialChoice::addRequested);
    QSignalSpy picks(&login, &CredentialChoice::picked);
    login.pick(-1);
    EXPECT_EQ(login.ChosenId(), a.Id);
    login.pick(1);
    EXPECT_EQ(adds.count(), 1);
    EXPECT_EQ(login.ChosenId(), a.Id);
    EXPECT_EQ(picks.count(), 2);

    CredentialChoice quick({});
    quick.Replace(QList{a});
    quick.pick(0);
    quick.pick(-1);
    EXPECT_EQ(quick.ChosenId(), std::nullopt);
    EXPECT_EQ(quick.Index(), -1);
}

// The page's add button: the credential stored next is chosen once listed,
// however many reloads come before it; a list without it changes nothing.
TEST(CredentialChoiceTest, ChoosesWhatThePageAdded)
{
    const auto a = Identity("a");
    const auto added = Identity("added");
    CredentialChoice choice({});
    choice.Replace(QList<IdentityCredential>{});
    EXPECT_TRUE(choice.NoneStored());
    choice.Replace(QList{a});
    QSignalSpy adds(&choice, &CredentialChoice::addRequested);
    choice.add();
    EXPECT_EQ(adds.count(), 1);
    choice.Replace(QList{a});
    EXPECT_EQ(choice.ChosenId(), std::nullopt);
    choice.Replace(QList{a, added});
    EXPECT_EQ(choice.ChosenId(), added.Id);
    EXPECT_EQ(choice.Index(), 1);
    // Only once: a later credential from elsewhere is not chosen.
    choice.pick(0);
    choice.Replace(QList{a, added, Identity("other")});
    EXPECT_EQ(choice.ChosenId(), a.Id);
}

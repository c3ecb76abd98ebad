#include "app/pages/tools/WakeOnLanToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/network/WakeOnLanService.h"
#include "core/storage/SecureStorageListStores.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::WakeOnLanToolViewModel;
using App::Theme::Tone;
using Core::Network::WakeOnLanTarget;

namespace {

struct Bed {
    std::shared_ptr<Tests::InMemorySecureStorage> storage = std::make_shared<Tests::InMemorySecureStorage>();
    Core::Storage::SecureStorageWakeOnLanTargetStore store{storage};
    Core::Network::WakeOnLanService service;
    App::Platform::StoreChanges changes;
};

} // namespace

// Save checks the MAC, the name and the port; a name saved again (any
// letter case) replaces its target in place, keeping its id; the selection
// fills the fields; delete removes the chosen target.
TEST(WakeOnLanToolTest, SavesReplacesAndDeletes)
{
    Bed bed;
    Core::Async::WaitFor(
        bed.store.AddAsync({QUuid::createUuid(), QStringLiteral("first"), QStringLiteral("11:22:33:44:55:66"),
                            QStringLiteral("10.0.0.255"), 70000}));
    WakeOnLanToolViewModel page(bed.service, bed.store, bed.changes);
    Core::Async::WaitFor(page.LoadAsync());
    ASSERT_EQ(page.TargetNames(), QStringList{"first"});
    page.setSelectedIndex(0);
    EXPECT_EQ(page.Port(), QStringLiteral("70000")); // stored out of range: still shown
    EXPECT_EQ(page.Name(), QStringLiteral("first"));

    struct Case {
        const char* Mac;
        const char* Name;
        const char* Port;
        const char* Status;
    };
    const Case refused[] = {
        {" ", "n", "9", "Enter the MAC address."},
        {"11:22:33:44:55", "n", "9", "That is no MAC address (12 hexadecimal digits)."},
        {"11:22:33:44:55:66", "  ", "9", "Enter a name for the target."},
        {"11:22:33:44:55:66", "n", "65536", "Enter a port from 1 to 65535."},
        {"11:22:33:44:55:66", "n", "0", "Enter a port from 1 to 65535."},
    };
    for (const auto& c : refused) {
        page.setMacAddress(QString::fromLatin1(c.Mac));
        page.setName(QString::fromLatin1(c.Name));
        page.setPort(QString::fromLatin1(c.Port));
        Core::Async::WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), QString::fromLatin1(c.Status)) << c.Mac << c.Name << c.Port;
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
    }
    EXPECT_EQ(Core::Async::WaitFor(bed.store.GetAllAsync()).size(), 1);

    const auto firstId = page.Targets().first().Id;
    page.setMacAddress(QStringLiteral(" aa-bb-cc-dd-ee-ff "));
    page.setBroadcastAddress(QStringLiteral("  "));
    page.setPort(QString());
    page.setName(QStringLiteral("<b>Second</b>"));
    Core::Async::WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), QStringLiteral("Saved <b>Second</b>."));
    EXPECT_EQ(page.Name(), QString());
    page.setName(QStringLiteral("FIRST"));
    Core::Async::WaitFor(page.SaveAsync());
    const auto stored = Core::Async::WaitFor(bed.store.GetAllAsync());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0), (WakeOnLanTarget{firstId, QStringLiteral("FIRST"), QStringLiteral("aa-bb-cc-dd-ee-ff"),
                                             QStringLiteral("255.255.255.255"), 9}));
    EXPECT_EQ(stored.at(1).Name, QStringLiteral("<b>Second</b>"));
    EXPECT_EQ(page.SelectedIndex(), 0); // still the same target, by id

    page.setSelectedIndex(1);
    Core::Async::WaitFor(page.DeleteAsync());
    EXPECT_EQ(page.TargetNames(), QStringList{"FIRST"});
    EXPECT_EQ(page.SelectedIndex(), -1);
}

// A wake sends the magic packet to the address and port; a blank address
// goes to the default broadcast; a port out of range is refused.
TEST(WakeOnLanToolTest, WakesWithARealPacket)
{
    Bed bed;
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    WakeOnLanToolViewModel page(bed.service, bed.store, bed.changes);
    page.setMacAddress(QStringLiteral("01:23:45:67:89:ab"));
    page.setBroadcastAddress(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(receiver.localPort()));
    Core::Async::WaitFor(page.WakeAsync());
    EXPECT_EQ(page.StatusText(), QStringLiteral("Magic packet sent."));
    ASSERT_TRUE(Tests::Eventually([&] { return receiver.hasPendingDatagrams(); }));
    QByteArray packet(static_cast<int>(receiver.pendingDatagramSize()), '\0');
    receiver.readDatagram(packet.data(), packet.size());
    ASSERT_EQ(packet.size(), 102);
    EXPECT_EQ(packet.left(6), QByteArray(6, '\xff'));
    EXPECT_EQ(packet.mid(6, 6), QByteArray::fromHex("0123456789ab"));

    page.setPort(QStringLiteral("70000"));
    Core::Async::WaitFor(page.WakeAsync());
    EXPECT_EQ(page.StatusText(), QStringLiteral("Enter a port from 1 to 65535."));
    page.setPort(QStringLiteral("9"));
    page.setBroadcastAddress(QStringLiteral("not-an-address"));
    Core::Async::WaitFor(page.WakeAsync());
    EXPECT_EQ(page.StatusText(), QStringLiteral("The broadcast address \"not-an-address\" is not an IP address."));
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.Waking());
    // Not sent with a MAC address that is none: the page says so in its own words.
    page.setBroadcastAddress(QStringLiteral("127.0.0.1"));
    page.setMacAddress(QStringLiteral("zz:23:45:67:89:ab"));
    Core::Async::WaitFor(page.WakeAsync());
    EXPECT_EQ(page.StatusText(), QStringLiteral("That is no MAC address (12 hexadecimal digits)."));
}

// The page loads when it appears; a page closed during the load is left alone,
// and the page shown again loads the list as the closed one left it.
TEST(WakeOnLanToolTest, LoadsOnAppearingAndClosesMidway)
{
    Bed bed;
    Core::Async::WaitFor(bed.store.AddAsync({QUuid::createUuid(), QStringLiteral("nas"),
                                             QStringLiteral("11:22:33:44:55:66"), QStringLiteral("10.0.0.255"), 9}));
    auto first = std::make_unique<WakeOnLanToolViewModel>(bed.service, bed.store, bed.changes);
    auto* root = first.get();
    Tests::ToolNavigator nav(std::move(first));
    auto* page = nav.Push(std::make_unique<WakeOnLanToolViewModel>(bed.service, bed.store, bed.changes));
    ASSERT_TRUE(Tests::Eventually([&] { return page->TargetNames() == QStringList{"nas"}; }));
    page->setSelectedIndex(0);
    page->deleteSelected();
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [] {}));
    // The root page's load, queued behind the delete, may still be out: it
    // must end before the store it reads goes with the test.
    EXPECT_TRUE(Tests::Eventually([&] { return root->PendingWork() == 0 && root->TargetNames().isEmpty(); }))
        << "the page shown again still loads, or lists " << root->TargetNames().join(QLatin1Char(',')).toStdString();
}

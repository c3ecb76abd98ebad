// What the network tools say when the peer refuses, does not answer or has a
// name that does not resolve: a sentence built from the kind the service
// met, in the user's language, never the socket library's English words and
// never "cancelled" for a time-out nobody asked for.
#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"
#include "app/pages/tools/CertificateToolViewModel.h"
#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/PortCheckToolViewModel.h"
#include "app/pages/tools/PortScannerToolViewModel.h"
#include "app/pages/tools/TracerouteToolViewModel.h"
#include "app/pages/tools/WakeOnLanToolViewModel.h"
#include "app/pages/tools/WhoisToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"
#include "core/ftp/FtpClientService.h"
#include "core/diagnostics/TracerouteService.h"
#include "core/diagnostics/WhoisService.h"
#include "core/network/IpGeolocationService.h"
#include "core/network/WakeOnLanService.h"
#include "core/smb/SmbClientService.h"
#include "core/storage/SecureStorageListStores.h"
#include "core/tls/CertificateInspectionService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Localization::AppStrings;
using App::Theme::Tone;

namespace {

// A name under .invalid never resolves (RFC 6761), with or without DNS.
const QString Nowhere = QStringLiteral("no-such-host.invalid");

class FailureTextsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { AppStrings::Apply(QString::fromLatin1(GetParam())); }
    void TearDown() override { AppStrings::Apply(AppStrings::DefaultLanguage); }

    bool German() const { return QString::fromLatin1(GetParam()) == QStringLiteral("de"); }
    QString Expect(const char* english, const char* german) const
    {
        return QString::fromUtf8(German() ? german : english);
    }
};

// The socket library's words for these kinds: none may reach the user.
void ExpectNoLibraryText(const QString& text)
{
    for (const char* words : {"Connection refused", "Host not found", "canceled", "timed out", "Permission denied"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(words), Qt::CaseInsensitive)) << text.toStdString();
    }
}

} // namespace

TEST_P(FailureTextsTest, WhoisTimeOutRefusalAndUnresolvedServer)
{
    Tests::SilentListener silent;
    Core::Diagnostics::WhoisService slow(
        {QStringLiteral("127.0.0.1"), static_cast<quint16>(silent.Port()), std::chrono::milliseconds(300)});
    App::Pages::WhoisToolViewModel slowPage(slow);
    slowPage.setQuery(QStringLiteral("example.test"));
    Core::Async::WaitFor(slowPage.LookupAsync());
    EXPECT_EQ(slowPage.StatusText(), Expect("The whois lookup failed. 127.0.0.1 did not answer in time.",
                                            "Die Whois-Abfrage ist fehlgeschlagen. 127.0.0.1 hat nicht rechtzeitig "
                                            "geantwortet."));
    EXPECT_EQ(slowPage.StatusTone(), Tone::Danger);

    const Tests::RefusingPort refusing;
    Core::Diagnostics::WhoisService closed({QStringLiteral("127.0.0.1"), static_cast<quint16>(refusing.Port())});
    App::Pages::WhoisToolViewModel closedPage(closed);
    closedPage.setQuery(QStringLiteral("example.test"));
    Core::Async::WaitFor(closedPage.LookupAsync());
    EXPECT_EQ(closedPage.StatusText(),
              Expect("The whois lookup failed. 127.0.0.1 refused the connection: nothing accepts connections on that "
                     "port, or a firewall blocks it.",
                     "Die Whois-Abfrage ist fehlgeschlagen. 127.0.0.1 hat die Verbindung abgelehnt: Auf diesem Port "
                     "nimmt nichts Verbindungen an, oder eine Firewall sperrt ihn."));

    // The whois server's name does not resolve: said of the server, not of
    // the domain the user asked about.
    Core::Diagnostics::WhoisService unresolved({Nowhere, 43});
    App::Pages::WhoisToolViewModel unresolvedPage(unresolved);
    unresolvedPage.setQuery(QStringLiteral("example.test"));
    Core::Async::WaitFor(unresolvedPage.LookupAsync());
    EXPECT_EQ(unresolvedPage.StatusText(),
              Expect("The whois lookup failed. The name no-such-host.invalid could not be resolved. Check the name and "
                     "this device's name resolution (DNS).",
                     "Die Whois-Abfrage ist fehlgeschlagen. Der Name no-such-host.invalid ließ sich nicht auflösen. "
                     "Prüfen Sie den Namen und die Namensauflösung (DNS) dieses Geräts."));
    for (const auto* page : {&slowPage, &closedPage, &unresolvedPage}) {
        ExpectNoLibraryText(page->StatusText());
    }
}

TEST_P(FailureTextsTest, PortCheckAndScanOfARefusedPortOrAnUnresolvedName)
{
    Core::Diagnostics::TcpPortProbeService probe;
    App::Pages::PortCheckToolViewModel check(probe);
    const Tests::RefusingPort refusing;
    const int closed = refusing.Port();
    check.setHost(QStringLiteral("127.0.0.1"));
    check.setPort(QString::number(closed));
    Core::Async::WaitFor(check.CheckAsync());
    EXPECT_EQ(check.StatusText(),
              Expect("The check of port %1 failed. 127.0.0.1 refused the connection: nothing accepts connections on "
                     "that port, or a firewall blocks it.",
                     "Die Prüfung von Port %1 ist fehlgeschlagen. 127.0.0.1 hat die Verbindung abgelehnt: Auf diesem "
                     "Port nimmt nichts Verbindungen an, oder eine Firewall sperrt ihn.")
                  .arg(closed));
    check.setHost(Nowhere);
    Core::Async::WaitFor(check.CheckAsync());
    EXPECT_EQ(check.StatusText(),
              Expect("The check of port %1 failed. The name no-such-host.invalid could not be resolved. Check the name "
                     "and this device's name resolution (DNS).",
                     "Die Prüfung von Port %1 ist fehlgeschlagen. Der Name no-such-host.invalid ließ sich nicht "
                     "auflösen. Prüfen Sie den Namen und die Namensauflösung (DNS) dieses Geräts.")
                  .arg(closed));
    ExpectNoLibraryText(check.StatusText());

    // Nothing was probed: the scan says why instead of "No open port found."
    App::Pages::PortScannerToolViewModel scan(probe);
    scan.setHost(Nowhere);
    Core::Async::WaitFor(scan.ScanAsync());
    EXPECT_EQ(scan.StatusText(),
              Expect("The port scan failed. The name no-such-host.invalid could not be resolved. Check the name and "
                     "this device's name resolution (DNS).",
                     "Der Portscan ist fehlgeschlagen. Der Name no-such-host.invalid ließ sich nicht auflösen. Prüfen "
                     "Sie den Namen und die Namensauflösung (DNS) dieses Geräts."));
    EXPECT_EQ(scan.StatusTone(), Tone::Danger);
    EXPECT_FALSE(scan.Scanning());
}

// No hop gets further than a name that does not resolve: one line that says
// so, and the run ends, instead of thirty "no answer" rows.
TEST_P(FailureTextsTest, TracerouteToAnUnresolvedName)
{
    Core::Diagnostics::TracerouteService traceroute;
    App::Pages::TracerouteToolViewModel page(traceroute, 300);
    page.setHost(Nowhere);
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    ASSERT_EQ(page.Rows()->rowCount(), 1);
    EXPECT_EQ(page.Rows()->Rows().first().Text,
              Expect("The route trace failed. The name no-such-host.invalid could not be resolved. Check the name and "
                     "this device's name resolution (DNS).",
                     "Die Routenverfolgung ist fehlgeschlagen. Der Name no-such-host.invalid ließ sich nicht auflösen. "
                     "Prüfen Sie den Namen und die Namensauflösung (DNS) dieses Geräts."));
    EXPECT_EQ(page.Rows()->Rows().first().Tone, Tone::Danger);
}

// A TLS server that never finishes the handshake: a time-out, not a cancel.
TEST_P(FailureTextsTest, CertificateInspectionTimeOut)
{
    Tests::SilentListener silent;
    Core::Tls::CertificateInspectionService inspection(std::chrono::milliseconds(300));
    QTemporaryDir folder;
    App::Framework::DialogService dialogs;
    App::Pages::CertificateToolViewModel page(inspection, dialogs, folder.path());
    page.setHost(QStringLiteral("127.0.0.1:%1").arg(silent.Port()));
    Core::Async::WaitFor(page.InspectAsync());
    EXPECT_EQ(page.StatusText(),
              Expect("Reading the certificate failed. 127.0.0.1 did not answer in time.",
                     "Das Lesen des Zertifikats ist fehlgeschlagen. 127.0.0.1 hat nicht rechtzeitig geantwortet."));
    ExpectNoLibraryText(page.StatusText());
}

// Neither provider of the public address answers: Device information says
// why, through the mapper, where it said only that none was found.
TEST_P(FailureTextsTest, DeviceInformationSaysWhyThereIsNoPublicAddress)
{
    const Tests::RefusingPort refusing;
    const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(refusing.Port());
    Core::Network::IpGeolocationService providers({closed, closed, closed, QStringLiteral("/json")});
    Tests::FakeDeviceNetwork network;
    App::Pages::DeviceInfoToolViewModel page(network, providers);
    Core::Async::WaitFor(page.LookUpPublicAddressAsync());
    EXPECT_TRUE(page.PublicAddressUnavailable());
    EXPECT_EQ(page.UnavailableText(),
              Expect("The public address lookup failed. The connection was refused: nothing accepts connections on "
                     "that port, or a firewall blocks it.",
                     "Die Suche nach der öffentlichen Adresse ist fehlgeschlagen. Die Verbindung wurde abgelehnt: Auf "
                     "diesem Port nimmt nichts Verbindungen an, oder eine Firewall sperrt ihn."));
    ExpectNoLibraryText(page.UnavailableText());
}

// Sentences the services state themselves reach the page in the user's
// language: a broadcast address that is none (the real Wake-on-LAN service),
// no right to send ICMP, a console asked of a demonstration endpoint.
TEST_P(FailureTextsTest, SentencesCoreStatesAreInTheUsersLanguage)
{
    auto storage = std::make_shared<Tests::InMemorySecureStorage>();
    Core::Storage::SecureStorageWakeOnLanTargetStore targets{storage};
    Core::Network::WakeOnLanService wakeOnLan;
    App::Platform::StoreChanges changes;
    App::Pages::WakeOnLanToolViewModel wake(wakeOnLan, targets, changes);
    wake.setMacAddress(QStringLiteral("01:23:45:67:89:ab"));
    wake.setBroadcastAddress(QStringLiteral("nas.lan"));
    Core::Async::WaitFor(wake.WakeAsync());
    EXPECT_EQ(wake.StatusText(), Expect("The broadcast address \"nas.lan\" is not an IP address.",
                                        "Die Broadcast-Adresse \"nas.lan\" ist keine IP-Adresse."));
    EXPECT_EQ(wake.StatusTone(), Tone::Danger);

    Tests::FakePing ping;
    ping.Script = {Core::Fail(Core::Failure(Core::FailureKind::Failed, Core::UserText::Of("ping.notPermitted"),
                                            Core::FailureStage::Connect))};
    App::Pages::PingToolViewModel pinger(ping);
    pinger.setHost(QStringLiteral("192.0.2.1"));
    pinger.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !pinger.Running(); }));
    ASSERT_EQ(pinger.Rows()->rowCount(), 1);
    EXPECT_EQ(pinger.Rows()->Rows().first().Text,
              Expect("Sending ICMP is not permitted: the process's group is outside net.ipv4.ping_group_range and "
                     "the process lacks the CAP_NET_RAW capability.",
                     "ICMP darf nicht gesendet werden: Die Gruppe des Prozesses liegt außerhalb von "
                     "net.ipv4.ping_group_range, und dem Prozess fehlt die Fähigkeit CAP_NET_RAW."));

    using Ticket = Core::Monitoring::EndpointPollResult<int>;
    const auto console = Ticket::Failed(
        {}, {}, Core::Failure(Core::FailureKind::InvalidInput, Core::UserText::Of("proxmox.noDemoConsole")));
    EXPECT_EQ(App::Framework::Failures::Describe(App::Framework::Failures::FromPoll(console)).Text,
              Expect("Consoles are not available for demonstration endpoints.",
                     "Für Demonstrations-Endpunkte gibt es keine Konsolen."));
}

// The provider answers with an error status: its number and name, in the
// user's language, where the bare "HTTP 503" stood.
TEST_P(FailureTextsTest, DeviceInformationWordsTheProvidersHttpStatus)
{
    Tests::LocalHttpServer provider({}, [](const Tests::ReceivedRequest&) { return Tests::ServerReply{503, "busy"}; });
    const QString url = provider.Url().toString();
    Core::Network::IpGeolocationService providers({url, url, url, QStringLiteral("/json")});
    Tests::FakeDeviceNetwork network;
    App::Pages::DeviceInfoToolViewModel page(network, providers);
    Core::Async::WaitFor(page.LookUpPublicAddressAsync());
    EXPECT_EQ(page.UnavailableText(),
              Expect("The public address lookup failed. The host reported an error. Details: The server answered 503 "
                     "(Service Unavailable).",
                     "Die Suche nach der öffentlichen Adresse ist fehlgeschlagen. Der Host hat einen Fehler gemeldet. "
                     "Einzelheiten: Der Server antwortete mit 503 (Dienst nicht verfügbar)."));
    EXPECT_FALSE(page.UnavailableText().contains(QStringLiteral("busy")));
}

namespace {

// A service's failed result as the pages word it.
template<typename T>
QString Said(const Core::Result<T>& result)
{
    return result ? QString() : App::Framework::Failures::Sentence(App::Framework::Failure(result.error()));
}

QString Said(const Core::Diagnostics::WhoisResult& result) { return Said(result.Reply); }

QString Said(const Core::Smb::SmbListResult& result) { return Said(result.Entries); }

} // namespace

// What the services refuse before sending anything, though the pages refuse
// the same input first in their own words: a caller that skips the page
// still reads it in the user's language, and the kind says it was the input.
TEST_P(FailureTextsTest, RefusalsTheServicesStateBeforeSendingAnything)
{
    using Core::Async::CancellationToken;
    using Core::Async::WaitFor;
    const QString loopback = QStringLiteral("127.0.0.1");

    Core::Diagnostics::WhoisService whois;
    const auto twoLines = WaitFor(whois.LookupAsync(QStringLiteral("example.test\nsecond"), CancellationToken::None()));
    ASSERT_FALSE(twoLines.Reply);
    EXPECT_EQ(twoLines.Reply.error().Kind, Core::FailureKind::InvalidInput);
    EXPECT_EQ(Said(twoLines), Expect("A whois query must be a single line.",
                                     "Eine Whois-Anfrage muss aus einer einzigen Zeile bestehen."));
    EXPECT_EQ(Said(WaitFor(whois.LookupAsync(QStringLiteral("  "), CancellationToken::None()))),
              Expect("Enter a domain name or an address to look up.",
                     "Geben Sie einen Domainnamen oder eine Adresse zum Nachschlagen ein."));

    Core::Diagnostics::TcpPortProbeService probe;
    EXPECT_EQ(Said(WaitFor(probe.CheckPortAsync(loopback, 70000, 300, CancellationToken::None()))),
              Expect("Port 70000 is outside 1 to 65535.", "Port 70000 liegt nicht zwischen 1 und 65535."));

    const QString portOutside =
        Expect("The port 70000 is not between 1 and 65535.", "Der Port 70000 liegt nicht zwischen 1 und 65535.");
    Core::Ftp::FtpClientService ftp;
    const auto farPort = WaitFor(ftp.ListDirectoryAsync(loopback, 70000, Core::Ftp::FtpSecurityMode::Plain,
                                                        std::nullopt, QStringLiteral("u"), QStringLiteral("p"),
                                                        QStringLiteral("/"), CancellationToken::None()));
    EXPECT_EQ(farPort.error().Kind, Core::FailureKind::InvalidInput);
    EXPECT_EQ(Said(farPort), portOutside);
    const Tests::RefusingPort refusing;
    EXPECT_EQ(Said(WaitFor(ftp.ListDirectoryAsync(loopback, refusing.Port(), Core::Ftp::FtpSecurityMode::Plain,
                                                  std::nullopt, QStringLiteral("u"), QStringLiteral("p"),
                                                  QStringLiteral("/a\r\nDELE b"), CancellationToken::None()))),
              Expect("The path contains a line break or a NUL character, which FTP cannot carry.",
                     "Der Pfad enthält einen Zeilenumbruch oder ein NUL-Zeichen, das FTP nicht übertragen kann."));

    Core::Smb::SmbClientService smb;
    Core::Smb::SmbConnection share{loopback, 70000, QStringLiteral("share"), QStringLiteral("u"), QStringLiteral("p")};
    EXPECT_EQ(Said(WaitFor(smb.ListDirectoryAsync(share, QStringLiteral("/"), CancellationToken::None()))),
              portOutside);

    // The rest need a peer or a stored endpoint to get that far; the mapper
    // words what they state.
    const struct {
        Core::UserText Statement;
        const char* English;
        const char* German;
    } stated[] = {
        {Core::UserText::Of("sftp.pathHasNul"), "The path contains a NUL character, which no SFTP path can hold.",
         "Der Pfad enthält ein NUL-Zeichen, das in keinem SFTP-Pfad stehen kann."},
        {Core::UserText::Of("proxmox.notAUpid"), "The task id is not a Proxmox task id (UPID).",
         "Die Aufgaben-ID ist keine Proxmox-Aufgaben-ID (UPID)."},
        {Core::UserText::Of("endpoint.identityNotFound", {QStringLiteral("lab")}),
         "'lab' uses an identity that is not in the credential store.",
         "\"lab\" verwendet eine Identität, die nicht im Speicher für Zugangsdaten liegt."},
        {Core::UserText::Of("esxi.consoleNeedsIdentity"),
         "An ESXi console needs the endpoint to sign in with a user name and password.",
         "Eine ESXi-Konsole braucht einen Endpunkt, der sich mit Benutzername und Passwort anmeldet."},
        {Core::UserText::Of("rdp.credentialsRequired"), "A user name and password are required for this console.",
         "Diese Konsole braucht einen Benutzernamen und ein Passwort."},
    };
    for (const auto& c : stated) {
        App::Framework::Failure failure{Core::FailureKind::InvalidInput, c.Statement.ForLog()};
        failure.Statement = c.Statement;
        EXPECT_EQ(App::Framework::Failures::Sentence(failure), Expect(c.English, c.German));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FailureTextsTest, ::testing::Values("en", "de"));

// In German, what the pages say when a TLS handshake or an HTTP request
// fails for one of the common reasons: the kind's sentence, then why in
// German, never OpenSSL's or libcurl's English phrase and never a raw code.
#include "app/framework/Failure.h"
#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"
#include "app/pages/tools/CertificateToolViewModel.h"
#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/network/IpGeolocationService.h"
#include "core/tls/CertificateInspectionService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Localization::AppStrings;
using App::Localization::Text;
using App::Theme::Tone;

namespace {

struct German {
    German() { AppStrings::Apply(QStringLiteral("de")); }
    ~German() { AppStrings::Apply(AppStrings::DefaultLanguage); }
};

// OpenSSL's and libcurl's words, and codes: none may reach the page.
void ExpectNoLibraryWords(const QString& text)
{
    for (const char* words : {"wrong version", "unsupported protocol", "alert", "handshake failure", "SSL",
                              "error:", "OpenSSL", "certificate problem", "curl", "0A0"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(words))) << text.toStdString();
    }
}

} // namespace

TEST(TlsFailureTextsTest, CertificateToolInGerman)
{
    const German german;
    Tests::TestPki pki;
    const Tests::TestIdentity identity = pki.SelfSigned({QStringLiteral("tool.test")});
    Tests::SilentTcpServer banner("SSH-2.0-OpenSSH_9.2\r\n");
    Tests::OpenSslServer oldVersion(
        {identity,
         {},
         true,
         {QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT:@SECLEVEL=0")}});
    Tests::OpenSslServer noCipher(
        {identity, {}, true, {QStringLiteral("-no_tls1_3"), QStringLiteral("-cipher"), QStringLiteral("AES128-SHA")}});
    Tests::ScriptedTcpServer hangUp({QByteArray()});
    Tests::RefusingPort refused;
    const QString unreadable = QStringLiteral(
        "Das Lesen des Zertifikats ist fehlgeschlagen. Die Antwort von 127.0.0.1 ließ sich nicht verstehen. "
        "Einzelheiten: ");
    struct Case {
        const char* Name;
        int Port;
        QString Status;
    };
    const Case cases[] = {
        {"not TLS", banner.Port(), unreadable + QStringLiteral("Der Server spricht auf diesem Port kein TLS.")},
        {"no version in common", oldVersion.Port(),
         unreadable + QStringLiteral("Der Server und diese Anwendung haben keine TLS-Version gemeinsam.")},
        {"no cipher in common", noCipher.Port(),
         unreadable + QStringLiteral("Der Server und diese Anwendung haben kein Verschlüsselungsverfahren und keinen "
                                     "Schlüsselaustausch gemeinsam.")},
        {"a hang-up on the hello", hangUp.Port(),
         unreadable + QStringLiteral("Der Server hat die Verbindung während des TLS-Handshakes geschlossen.")},
        {"refused", refused.Port(),
         QStringLiteral("Das Lesen des Zertifikats ist fehlgeschlagen. 127.0.0.1 hat die Verbindung abgelehnt: Auf "
                        "diesem Port nimmt nichts Verbindungen an, oder eine Firewall sperrt ihn.")},
    };
    Core::Tls::CertificateInspectionService inspection;
    QTemporaryDir folder;
    App::Framework::DialogService dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        App::Pages::CertificateToolViewModel page(inspection, dialogs, folder.path());
        page.setHost(QStringLiteral("127.0.0.1:%1").arg(c.Port));
        Core::Async::WaitFor(page.InspectAsync());
        EXPECT_EQ(page.StatusText(), c.Status);
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
        ExpectNoLibraryWords(page.StatusText());
    }
}

// The public-address lookup (Qt's HTTP client) and the No-IP update bound to
// an interface (libcurl): a provider that does not speak TLS, and one whose
// certificate nobody vouches for.
TEST(TlsFailureTextsTest, HttpRequestsInGerman)
{
    const German german;
    Tests::TestPki pki;
    Tests::LocalHttpServer selfSigned({pki.SelfSigned({QStringLiteral("127.0.0.1"), {QStringLiteral("IP:127.0.0.1")}})},
                                      [](const Tests::ReceivedRequest&) {
                                          return Tests::ServerReply{200, "{}"};
                                      });
    Tests::SilentTcpServer banner("SSH-2.0-OpenSSH_9.2\r\n");
    const QString bannerUrl = QStringLiteral("https://127.0.0.1:%1/").arg(banner.Port());
    const QString notTls = QStringLiteral("Der Server spricht auf diesem Port kein TLS.");
    const QString selfSignedReason =
        QStringLiteral("Das Zertifikat des Servers ist selbst signiert, und dieses Gerät vertraut ihm nicht.");

    struct Lookup {
        const char* Name;
        QString Url;
        QString Text;
    };
    const Lookup lookups[] = {
        {"not TLS", bannerUrl,
         QStringLiteral("Die Suche nach der öffentlichen Adresse ist fehlgeschlagen. Die Antwort ließ sich nicht "
                        "verstehen. Einzelheiten: ") +
             notTls},
        {"self-signed", selfSigned.Url().toString(),
         QStringLiteral("Die Suche nach der öffentlichen Adresse ist fehlgeschlagen. Etwas ist schiefgegangen. "
                        "Einzelheiten: ") +
             selfSignedReason},
    };
    for (const Lookup& c : lookups) {
        SCOPED_TRACE(c.Name);
        Core::Network::IpGeolocationService providers({c.Url, c.Url, c.Url, QStringLiteral("/json")});
        Tests::FakeDeviceNetwork network;
        App::Pages::DeviceInfoToolViewModel page(network, providers);
        Core::Async::WaitFor(page.LookUpPublicAddressAsync());
        EXPECT_EQ(page.UnavailableText(), c.Text);
        ExpectNoLibraryWords(page.UnavailableText());
    }

    // The update's result as the No-IP page words it.
    const auto loopback = [](Core::DynDns::PreferredNetworkInterface) {
        return std::optional<QHostAddress>(QHostAddress(QHostAddress::LocalHost));
    };
    const Core::DynDns::NoIpCredentials account{QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("h.ddns.net"),
                                                true};
    const Lookup updates[] = {
        {"not TLS", bannerUrl,
         QStringLiteral(
             "Die Aktualisierung ist fehlgeschlagen. Die Antwort ließ sich nicht verstehen. Einzelheiten: ") +
             notTls},
        {"self-signed", selfSigned.Url().toString(),
         QStringLiteral("Die Aktualisierung ist fehlgeschlagen. Etwas ist schiefgegangen. Einzelheiten: ") +
             selfSignedReason},
    };
    for (const Lookup& c : updates) {
        SCOPED_TRACE(c.Name);
        Core::DynDns::NoIpUpdateService::Settings settings;
        settings.UpdateEndpoint = c.Url + QStringLiteral("nic/update?hostname=");
        Core::DynDns::NoIpUpdateService service(settings, loopback);
        const auto result = Core::Async::WaitFor(service.UpdateAsync(
            account, Core::DynDns::PreferredNetworkInterface::WiFi, Core::Async::CancellationToken::None()));
        ASSERT_FALSE(result);
        const App::Framework::Failure failure(result.error(), Text("noIp.updateAction"));
        EXPECT_EQ(App::Framework::Failures::Sentence(failure), c.Text);
        ExpectNoLibraryWords(App::Framework::Failures::Sentence(failure));
    }
    EXPECT_EQ(selfSigned.Requests().size(), 0);
}

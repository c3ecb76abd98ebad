#include "app/pages/tools/CertificateToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/tls/CertificateInspectionService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::DialogService;
using App::Framework::FileRequest;
using App::Pages::CertificateCard;
using App::Pages::CertificateToolViewModel;
using App::Theme::Tone;
using Core::Tls::CertificateDetails;

namespace {

CertificateDetails Details(const char* subject, const char* issuer)
{
    CertificateDetails details;
    details.Subject = QString::fromLatin1(subject);
    details.Issuer = QString::fromLatin1(issuer);
    details.NotBefore = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    details.NotAfter = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
    return details;
}

QStringList Roles(const QList<CertificateCard>& cards)
{
    QStringList roles;
    for (const auto& card : cards) {
        roles.append(card.RoleLabel + QLatin1Char('|') + card.FileName);
    }
    return roles;
}

class GatedInspection final : public Core::Tls::ICertificateInspectionService {
public:
    Tests::Gate Replies;
    QString Host;
    int Port = 0;
    int Calls = 0;
    Core::Tls::CertificateInspectionResult Result;
    QCoro::Task<Core::Tls::CertificateInspectionResult> InspectAsync(QString host, int port,
                                                                     Core::Async::CancellationToken token) override
    {
        ++Calls;
        Host = host;
        Port = port;
        co_await Replies.PassAsync(token);
        // QCoro moves from what co_return names: hand it a copy.
        co_return Core::Tls::CertificateInspectionResult(Result);
    }
};

} // namespace

// The root is the first self-issued element of the chain (exact case), else
// the last; intermediates are numbered around it.
TEST(CertificateToolTest, RolesAndFileNamesOfAChain)
{
    const auto now = QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);
    const auto leaf = Details("CN=leaf", "CN=a");
    struct Case {
        QList<CertificateDetails> Chain;
        QStringList Expected;
    };
    const Case cases[] = {
        {{}, {"Server certificate|h.cer"}},
        {{Details("CN=a", "CN=b")}, {"Server certificate|h.cer", "Root|h-root.cer"}},
        {{Details("CN=a", "CN=b"), Details("CN=b", "CN=c"), Details("CN=c", "CN=c")},
         {"Server certificate|h.cer", "Intermediate 1|h-intermediate-1.cer", "Intermediate 2|h-intermediate-2.cer",
          "Root|h-root.cer"}},
        {{Details("CN=a", "CN=a"), Details("CN=x", "CN=x"), Details("CN=y", "CN=z")},
         {"Server certificate|h.cer", "Root|h-root.cer", "Intermediate 1|h-intermediate-1.cer",
          "Intermediate 2|h-intermediate-2.cer"}},
        {{Details("CN=a", "cn=a"), Details("CN=b", "CN=c")},
         {"Server certificate|h.cer", "Intermediate 1|h-intermediate-1.cer", "Root|h-root.cer"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Roles(CertificateToolViewModel::BuildCards(QStringLiteral("h"), leaf, c.Chain, now)), c.Expected);
    }
    for (const auto& [host, stem] : {std::pair("../../etc/passwd", "_._.._etc_passwd"), std::pair("::1", "__1"),
                                     std::pair("a b\\c", "a_b_c"), std::pair("...", "_..")}) {
        EXPECT_EQ(CertificateToolViewModel::SafeFileStem(QString::fromLatin1(host)), QString::fromLatin1(stem));
    }
}

// Valid from its first to its last instant; outside that it is marked, and
// a certificate both expired and not yet valid reads as expired.
TEST(CertificateToolTest, ValidityIsMarked)
{
    auto details = Details("CN=s", "CN=i");
    details.SubjectAlternativeNames = {QStringLiteral("DNS:a"), QStringLiteral("IP:1.2.3.4")};
    struct Case {
        QDateTime Now;
        Tone Expected;
        const char* Suffix;
    };
    const Case cases[] = {
        {details.NotBefore, Tone::Neutral, ""},
        {details.NotAfter, Tone::Neutral, ""},
        {details.NotAfter.addSecs(1), Tone::Warning, " · expired"},
        {details.NotBefore.addSecs(-1), Tone::Warning, " · not yet valid"},
    };
    for (const auto& c : cases) {
        const auto card = CertificateToolViewModel::BuildCards(QStringLiteral("h"), details, {}, c.Now).first();
        EXPECT_EQ(card.ValidUntilTone, c.Expected);
        EXPECT_TRUE(card.ValidUntilText.endsWith(QString::fromUtf8(c.Suffix))) << card.ValidUntilText.toStdString();
        EXPECT_EQ(card.SubjectAlternativeNamesText, QStringLiteral("DNS:a, IP:1.2.3.4"));
    }
    auto backwards = details;
    std::swap(backwards.NotBefore, backwards.NotAfter);
    const auto card = CertificateToolViewModel::BuildCards(QStringLiteral("h"), backwards, {},
                                                           QDateTime(QDate(2028, 1, 1), QTime(0, 0), Qt::UTC))
                          .first();
    EXPECT_TRUE(card.ValidUntilText.endsWith(QStringLiteral("expired")));
}

// Against openssl s_server sending its chain: a card per certificate, the
// fingerprints openssl computes, and a saved file equal to what
// `openssl x509 -outform der` writes.
TEST(CertificateToolTest, InspectsARealChainAndSavesTheDer)
{
    TOLLGARD_REQUIRE_AVAILABLE("openssl", QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()
                                              ? std::optional(QStringLiteral("no openssl command"))
                                              : std::nullopt);
    Tests::TestPki pki;
    const auto root = pki.Authority(QStringLiteral("Test Root"));
    const auto intermediate = pki.Intermediate(root, QStringLiteral("Test Intermediate"));
    const auto leaf = pki.Leaf(intermediate, {QStringLiteral("localhost")});
    Tests::OpenSslServer server({leaf, {intermediate, root}});
    ASSERT_TRUE(server.IsRunning());

    QTemporaryDir downloads;
    Core::Tls::CertificateInspectionService inspection;
    DialogService dialogs;
    CertificateToolViewModel page(inspection, dialogs, downloads.path());
    page.setHost(QStringLiteral(" https://127.0.0.1:%1/ ").arg(server.Port()));
    Core::Async::WaitFor(page.InspectAsync());
    ASSERT_EQ(page.Cards()->rowCount(), 3) << page.StatusText().toStdString();
    EXPECT_EQ(page.StatusText(), QString());
    const auto& cards = page.Cards()->Cards();
    const QList<Tests::TestIdentity> expected{leaf, intermediate, root};
    EXPECT_EQ(Roles(cards), (QStringList{"Server certificate|127.0.0.1.cer",
                                         "Intermediate 1|127.0.0.1-intermediate-1.cer", "Root|127.0.0.1-root.cer"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards.at(i).Fingerprint, QStringLiteral("SHA256:") + pki.OpenSslSha256Base64(expected.at(i)));
        EXPECT_EQ(cards.at(i).ValidUntilTone, Tone::Neutral);
    }

    // The save dialog starts at the card's name in the download folder; the
    // window's dialog answers with that file.
    const auto saved = downloads.filePath(QStringLiteral("127.0.0.1-intermediate-1.cer"));
    QObject::connect(page.Files(), &FileRequest::changed, &page, [&] {
        if (page.Files()->CurrentKind() == FileRequest::Kind::Save) {
            EXPECT_EQ(page.Files()->SuggestedFile(), QUrl::fromLocalFile(saved));
            page.Files()->chosen(page.Files()->SuggestedFile());
        }
    });
    Core::Async::WaitFor(page.DownloadAsync(1));
    EXPECT_EQ(page.StatusText(), QStringLiteral("Saved to %1.").arg(saved));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-in"), intermediate.CertificatePath,
                   QStringLiteral("-outform"), QStringLiteral("der")});
    ASSERT_TRUE(openssl.waitForFinished());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), openssl.readAllStandardOutput());

    // A port nobody listens on: the service's reason, no cards.
    page.setHost(QStringLiteral("127.0.0.1:1"));
    Core::Async::WaitFor(page.InspectAsync());
    EXPECT_EQ(page.Cards()->rowCount(), 0);
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_EQ(page.StatusText(), QStringLiteral("Reading the certificate failed. 127.0.0.1 refused the connection: "
                                                "nothing accepts connections on that port, or a firewall blocks it."));
}

// A blank host and a bad port start nothing and clear the cards; a page
// closed during an inspection is left alone.
TEST(CertificateToolTest, InputErrorsAndCloseMidway)
{
    GatedInspection inspection;
    Core::Tls::CertificateDetails leaf = Details("CN=a", "CN=a");
    inspection.Result = Core::Tls::InspectedCertificate{leaf, std::nullopt};
    DialogService dialogs;
    Tests::ToolNavigator nav(std::make_unique<CertificateToolViewModel>(inspection, dialogs, QString()));
    auto* page = nav.Push(std::make_unique<CertificateToolViewModel>(inspection, dialogs, QString()));
    page->setHost(QStringLiteral("example.com"));
    Core::Async::WaitFor(page->InspectAsync());
    EXPECT_EQ(inspection.Port, 443);
    ASSERT_EQ(page->Cards()->rowCount(), 1);

    for (const auto& [typed, text] :
         {std::pair("   ", "Enter a host."), std::pair("host:99999", "That is no host with a port from 1 to 65535.")}) {
        page->setHost(QString::fromLatin1(typed));
        Core::Async::WaitFor(page->InspectAsync());
        EXPECT_EQ(page->StatusText(), QString::fromLatin1(text));
        EXPECT_EQ(page->Cards()->rowCount(), 0);
    }
    EXPECT_EQ(inspection.Calls, 1);

    inspection.Replies.Closed = true;
    page->setHost(QStringLiteral("example.com:8443"));
    page->inspect();
    EXPECT_TRUE(page->Inspecting());
    EXPECT_EQ(inspection.Port, 8443);
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [&] { inspection.Replies.Open(); }));
}

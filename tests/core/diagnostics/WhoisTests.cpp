#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/WhoisService.h"
#include "tests/support/FakeWhoisServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Diagnostics;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const QHostAddress Root(QStringLiteral("127.0.0.1"));
const QHostAddress Referred(QStringLiteral("127.0.0.2"));

// The root server on 127.0.0.1 and the referred one on 127.0.0.2, on one port.
class WhoisTest : public ::testing::Test {
protected:
    void Start(const QByteArray& rootReply, const QByteArray& referredReply, bool referredCloses = true)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_root = std::make_unique<FakeWhoisServer>(Root, 0, rootReply);
            m_referred = std::make_unique<FakeWhoisServer>(Referred, m_root->Port(), referredReply, referredCloses);
            if (m_root->IsListening() && m_referred->IsListening()) {
                return;
            }
        }
        FAIL() << "no port free on both loopback addresses";
    }

    WhoisResult Lookup(const QString& query, const QString& rootServer = QStringLiteral("127.0.0.1"))
    {
        WhoisService service({rootServer, m_root ? m_root->Port() : quint16(m_refusing.Port())});
        return Async::WaitFor(service.LookupAsync(query, Async::CancellationToken::None()));
    }

    std::unique_ptr<FakeWhoisServer> m_root;
    std::unique_ptr<FakeWhoisServer> m_referred;
    const RefusingPort m_refusing;
};

TEST_F(WhoisTest, FollowsOneReferralInAnyLetterCase)
{
    const QByteArray second = "domain: example.test\r\nrefer: 127.0.0.3\r\n";
    Start("% root\r\n\r\nREFER:      127.0.0.2\r\n\r\nmore\r\n", second);
    const WhoisResult result = Lookup(QStringLiteral("  example.test \t"));
    // Only the second reply, unchanged, and no third server (nothing listens
    // on 127.0.0.3, which would fail the lookup).
    EXPECT_EQ(result, (WhoisResult{QStringLiteral("127.0.0.2"), QString::fromUtf8(second)}));
    EXPECT_EQ(m_root->Queries(), QList<QByteArray>{"example.test\r\n"});
    EXPECT_EQ(m_referred->Queries(), QList<QByteArray>{"example.test\r\n"});
}

TEST_F(WhoisTest, RootReplyStandsWithoutReferralOrWhenItNamesTheRoot)
{
    const QByteArray noReferral = "% no referral here\n  refer: 127.0.0.2\n";
    Start(noReferral, "unused");
    EXPECT_EQ(Lookup(QStringLiteral("a.test")),
              (WhoisResult{QStringLiteral("127.0.0.1"), QString::fromUtf8(noReferral)}));

    const QByteArray selfReferral = "refer: LOCALHOST\n";
    Start(selfReferral, "unused");
    EXPECT_EQ(Lookup(QStringLiteral("a.test"), QStringLiteral("localhost")),
              (WhoisResult{QStringLiteral("localhost"), QString::fromUtf8(selfReferral)}));
    EXPECT_EQ(m_referred->ConnectionsAccepted(), 0);
}

TEST_F(WhoisTest, QueryIsSentAsOneAsciiLine)
{
    Start("ok\n", "unused");
    // Internationalised names in their ASCII form, as registries hold them;
    // the words between keep their spacing.
    EXPECT_TRUE(Lookup(QStringLiteral("domain B\u00fccher.test  \U0001F600.ws")).Reply);
    EXPECT_EQ(m_root->Queries(), QList<QByteArray>{"domain xn--bcher-kva.test  xn--e28h.ws\r\n"});
}

TEST_F(WhoisTest, RefusesQueriesThatWouldSendNothingOrMoreThanOneLine)
{
    Start("ok\n", "unused");
    for (const QString& query : {QString(), QStringLiteral(" \t\r\n "), QStringLiteral("a.test\r\nb.test"),
                                 QStringLiteral("a.test\nb.test"), QStringLiteral("a.test\rb.test")}) {
        const WhoisResult result = Lookup(query);
        ASSERT_FALSE(result.Reply) << query.toStdString();
        EXPECT_FALSE(result.Reply.error().Message.isEmpty());
    }
    EXPECT_EQ(m_root->ConnectionsAccepted(), 0);
}

TEST_F(WhoisTest, LongReplyIsCutAfterTheLimit)
{
    QByteArray big(100'000, 'x');
    for (qsizetype i = 80; i < big.size(); i += 81) {
        big[i] = '\n';
    }
    Start(big, "unused");
    const WhoisResult result = Lookup(QStringLiteral("big.test"));
    ASSERT_TRUE(result.Reply);
    const QString& reply = *result.Reply;
    EXPECT_GE(reply.size(), 65'536);
    EXPECT_LE(reply.size(), 65'536 + 4'095);
    EXPECT_EQ(reply, QString::fromLatin1(big.left(reply.size())));
}

TEST_F(WhoisTest, FailuresOfEitherServerFailTheLookup)
{
    // Referred server that never closes: the second exchange runs into the
    // 10-second limit, and the root's reply is dropped.
    Start("refer: 127.0.0.2\n", "partial answer", false);
    QElapsedTimer clock;
    clock.start();
    const WhoisResult hung = Lookup(QStringLiteral("slow.test"));
    EXPECT_GE(clock.elapsed(), 9'500);
    EXPECT_LT(clock.elapsed(), 15'000);
    // A time-out the caller did not ask for: said as one, never "canceled".
    EXPECT_EQ(hung, (WhoisResult{QStringLiteral("127.0.0.2"), Fail(Failure(FailureKind::TimedOut))}));

    // Nothing listening on the root port.
    m_root.reset();
    const WhoisResult refused = Lookup(QStringLiteral("a.test"));
    ASSERT_FALSE(refused.Reply);
    EXPECT_TRUE(refused.Reply.error().Message.contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << refused.Reply.error().Message.toStdString();
    EXPECT_EQ(refused.Reply.error().Kind, FailureKind::Refused);
    EXPECT_EQ(refused.Server, QStringLiteral("127.0.0.1"));
}

TEST_F(WhoisTest, CallerCancellationPropagates)
{
    m_root = std::make_unique<FakeWhoisServer>(Root, 0, "partial", false);
    WhoisService service({QStringLiteral("127.0.0.1"), m_root->Port()});
    auto source = Async::CancellationTokenSource();
    source.CancelAfter(200ms);
    EXPECT_THROW(Async::WaitFor(service.LookupAsync(QStringLiteral("a.test"), source.Token())),
                 Async::OperationCanceledError);
}

TEST(WhoisReferral, FirstReferralLineAtTheStartOfALine)
{
    struct Case {
        const char* Reply;
        std::optional<QString> Server;
    };
    const Case cases[] = {
        {"refer: whois.example\n", QStringLiteral("whois.example")},
        {"a\r\nRefer:\twhois.example\r\nb", QStringLiteral("whois.example")},
        {"refer:whois.example", QStringLiteral("whois.example")},
        {"refer:\n\n   next.example other\n", QStringLiteral("next.example")},
        {"refer: first.example\nrefer: second.example\n", QStringLiteral("first.example")},
        {"  refer: indented.example\n", std::nullopt},
        {"x refer: inline.example\n", std::nullopt},
        {"referral: other.example\n", std::nullopt},
        {"refer:   \n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WhoisService::ParseReferServer(QString::fromUtf8(c.Reply)), c.Server) << c.Reply;
    }
}

} // namespace

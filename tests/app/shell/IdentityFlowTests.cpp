#include "app/framework/DialogService.h"
#include "app/framework/IdentityFlows.h"
#include "app/localization/AppStrings.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshProbeResults.h"
#include "tests/support/TrustQuestion.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::DialogService;
using App::Framework::Failure;
using App::Framework::IdentityOutcome;
using App::Framework::IdentityPin;
using App::Framework::IdentityPlace;
using App::Framework::Lifetime;
using App::Framework::Outcome;
using App::Framework::PagePin;
using App::Framework::SshIdentityFlow;
using App::Framework::TlsIdentityFlow;
using Core::Ssh::SshHostProbeResult;

namespace {

QString Str(const char* key, const QVariantList& arguments = {}) { return App::Localization::Text(key, arguments); }

// A host that shows Keys[i] at its i-th contact (the last one from then on);
// none: nothing answers. Every contact goes to the journal: "probe" (no
// credential), "login X" (held to X).
struct ScriptedHost {
    QStringList Keys;
    bool RefusesLogin = false;
    // What the probe answers in place of a key, when set.
    std::optional<SshHostProbeResult> ProbeFailure;
    QStringList Journal;
    int Contacts = 0;

    std::optional<QString> Shown()
    {
        if (Keys.isEmpty()) {
            return std::nullopt;
        }
        return Keys.at(std::min<int>(Contacts++, Keys.size() - 1));
    }
};

class ScriptedProbe final : public Core::Ssh::IHostKeyVerificationService {
public:
    explicit ScriptedProbe(ScriptedHost& host) : m_host(host) {}

    QCoro::Task<SshHostProbeResult> ProbeFingerprintOnlyAsync(QString, std::int32_t, QString,
                                                              Core::Async::CancellationToken) override
    {
        m_host.Journal.append(QStringLiteral("probe"));
        if (m_host.ProbeFailure) {
            SshHostProbeResult failed = *m_host.ProbeFailure;
            co_return failed;
        }
        const auto key = m_host.Shown();
        SshHostProbeResult result =
            key ? Tests::ProbeSaw(*key) : Tests::ProbeUnreached(Outcome::Refused, QStringLiteral("connection refused"));
        co_return result;
    }
    QCoro::Task<SshHostProbeResult> ProbeWithPasswordAsync(QString, std::int32_t, QString, QString,
                                                           std::optional<QString>,
                                                           Core::Async::CancellationToken) override
    {
        co_return SshHostProbeResult{};
    }
    QCoro::Task<SshHostProbeResult> ProbeWithSshKeyAsync(QString, std::int32_t, QString,
                                                         Core::Credentials::SshKeyCredential, std::optional<QString>,
                                                         Core::Async::CancellationToken) override
    {
        co_return SshHostProbeResult{};
    }
    QCoro::Task<SshHostProbeResult> ProbeCommandAsync(QString, std::int32_t, QString, Core::Ssh::SshProbeCredential,
                                                      QString, QString, Core::Async::CancellationToken) override
    {
        co_return SshHostProbeResult{};
    }

private:
    ScriptedHost& m_host;
};

// A pin store that notes each write.
class RecordingPin final : public IdentityPin {
public:
    explicit RecordingPin(std::optional<QString> value) : Value(std::move(value)) {}
    QCoro::Task<std::optional<QString>> LoadAsync(App::Framework::Guard) override
    {
        auto value = Value;
        co_return value;
    }
    QCoro::Task<> KeepAsync(QString fingerprint, App::Framework::Guard) override
    {
        Writes.append(fingerprint);
        Value = fingerprint;
        co_return;
    }
    std::optional<QString> Value;
    QStringList Writes;
};

const IdentityPlace Place{QStringLiteral("The connection"), QStringLiteral("h")};

// One question of a run: the keys it names in order, and the answer
// ("close": the page closes while it is open).
struct Asked {
    QStringList Keys;
    const char* Answer;
};

struct Case {
    const char* What;
    std::optional<QString> Pin;
    QStringList Keys;
    bool RefusesLogin;
    QList<Asked> Questions;
    // Expected.
    QStringList Journal;
    QStringList PinWrites;
    QString Fingerprint;
    bool Confirmed;
    bool Connected;
    std::optional<Outcome> Problem;
};

const QString A = QStringLiteral("KEY-A");
const QString B = QStringLiteral("KEY-B");
const QString C = QStringLiteral("KEY-C");
const QString D = QStringLiteral("KEY-D");

// The cases both flows share; the connection's journal line is "login X".
QList<Case> SharedCases()
{
    const QString probe = QStringLiteral("probe");
    return {
        {"no key", A, {}, false, {}, {probe}, {}, {}, false, false, Outcome::Refused},
        {"same key", A, {A}, false, {}, {probe, "login KEY-A"}, {}, A, false, true, std::nullopt},
        {"first use accepted",
         std::nullopt,
         {A},
         false,
         {{{A}, "yes"}},
         {probe, "login KEY-A"},
         {A},
         A,
         true,
         true,
         std::nullopt},
        {"first use declined",
         std::nullopt,
         {A},
         false,
         {{{A}, "no"}},
         {probe},
         {},
         {},
         false,
         false,
         Outcome::Declined},
        {"change accepted", A, {B}, false, {{{A, B}, "yes"}}, {probe, "login KEY-B"}, {B}, B, true, true, std::nullopt},
        {"change declined", A, {B}, false, {{{A, B}, "no"}}, {probe}, {}, {}, false, false, Outcome::Declined},
        {"closed while asking",
         std::nullopt,
         {A},
         false,
         {{{A}, "close"}},
         {probe},
         {},
         {},
         false,
         false,
         Outcome::Cancelled},
    };
}

// Answers each question of a running case as told, checks what each named
// and what the run did.
void Drive(const Case& c, const ScriptedHost& host, const RecordingPin& pin, DialogService& dialogs, Lifetime& page,
           QCoro::Task<IdentityOutcome> running)
{
    for (const auto& question : c.Questions) {
        ASSERT_TRUE(Tests::Eventually([&] { return dialogs.IsOpen() || running.isReady(); })) << c.What;
        ASSERT_TRUE(dialogs.IsOpen()) << c.What << ": no question asked";
        Tests::ExpectTrustQuestion(dialogs, question.Keys, c.What);
        if (QByteArray(question.Answer) == "close") {
            page.End();
        } else {
            dialogs.answer(QByteArray(question.Answer) == "yes");
        }
    }
    const IdentityOutcome outcome = Core::Async::WaitFor(std::move(running));
    EXPECT_FALSE(dialogs.IsPending()) << c.What << ": a question too many";
    EXPECT_EQ(host.Journal, c.Journal) << c.What;
    EXPECT_EQ(pin.Writes, c.PinWrites) << c.What;
    EXPECT_EQ(outcome.Fingerprint, c.Fingerprint) << c.What;
    EXPECT_EQ(outcome.Confirmed, c.Confirmed) << c.What;
    EXPECT_EQ(outcome.Connected, c.Connected) << c.What;
    EXPECT_EQ(outcome.Problem.has_value(), c.Problem.has_value()) << c.What;
    if (outcome.Problem && c.Problem) {
        EXPECT_EQ(outcome.Problem->Kind, *c.Problem) << c.What;
    }
}

} // namespace

// The SSH flow, case by case: the key probed with no credential; no
// question for the pinned key; first use and a change ask, and a decline or a
// close sends nothing; a confirmed key is kept before the login, which is
// held to it. A login that meets another key asks about that change (the key
// it was held to first) and, accepted, runs again held to the new one; yet
// another key then ends the run. A refused login is the mapper's refusal.
TEST(SshIdentityFlowTest, RunsEveryCase)
{
    QList<Case> cases = SharedCases();
    cases.append({
        {"login refused after trust",
         std::nullopt,
         {A},
         true,
         {{{A}, "yes"}},
         {"probe", "login KEY-A"},
         {A},
         A,
         true,
         true,
         Outcome::LoginRefused},
        {"login meets a change, accepted",
         A,
         {A, B},
         false,
         {{{A, B}, "yes"}},
         {"probe", "login KEY-A", "login KEY-B"},
         {B},
         B,
         true,
         true,
         std::nullopt},
        {"login meets a change, declined",
         A,
         {A, B},
         false,
         {{{A, B}, "no"}},
         {"probe", "login KEY-A"},
         {},
         {},
         false,
         true,
         Outcome::Declined},
        {"login meets yet another key",
         A,
         {A, B, C},
         false,
         {{{A, B}, "yes"}},
         {"probe", "login KEY-A", "login KEY-B"},
         {B},
         {},
         false,
         true,
         Outcome::IdentityChanged},
    });
    for (const Case& c : cases) {
        ScriptedHost host{c.Keys, c.RefusesLogin};
        ScriptedProbe probe(host);
        RecordingPin pin(c.Pin);
        SshIdentityFlow::Login login = [&host](QString expected, Core::Async::CancellationToken) {
            host.Journal.append(QStringLiteral("login ") + expected);
            const QString met = host.Shown().value_or(QString());
            SshHostProbeResult result = Tests::ProbeSaw(met);
            if (met != expected) {
                result = Tests::ProbeFailed(met, Core::FailureStage::Identity, Outcome::IdentityChanged,
                                            QStringLiteral("other key"));
            } else if (host.RefusesLogin) {
                result = Tests::ProbeLoginRefused(met, QStringLiteral("denied"));
            }
            return [](SshHostProbeResult r) -> QCoro::Task<SshHostProbeResult> { co_return r; }(result);
        };
        DialogService dialogs;
        Lifetime page;
        SshIdentityFlow flow(dialogs, probe);
        auto running = [](SshIdentityFlow& flow, App::Framework::Guard guard, IdentityPin& pin,
                          SshIdentityFlow::Login login) -> QCoro::Task<IdentityOutcome> {
            auto outcome = co_await flow.RunAsync(guard, {"h", 22, "u"}, Place, pin, std::move(login));
            co_return static_cast<IdentityOutcome>(outcome);
        }(flow, page.Token(), pin, login);
        Drive(c, host, pin, dialogs, page, std::move(running));
    }
}

// A refused login reads the same on every page: the mapper's sentence, in the
// mapper's tone, never a page's own warning.
TEST(SshIdentityFlowTest, RefusedLoginIsTheMappersRefusal)
{
    ScriptedHost host{{A}};
    ScriptedProbe probe(host);
    PagePin pin(A);
    DialogService dialogs;
    Lifetime page;
    SshIdentityFlow flow(dialogs, probe);
    // The login's own failure, at the Login stage, whatever its words.
    SshIdentityFlow::Login login = [](QString expected, Core::Async::CancellationToken) {
        return [](QString key) -> QCoro::Task<SshHostProbeResult> {
            co_return Tests::ProbeLoginRefused(key, QStringLiteral("Permission denied (publickey)"));
        }(expected);
    };
    const auto outcome = Core::Async::WaitFor(flow.RunAsync(page.Token(), {"h", 22, "u"}, Place, pin, login));
    ASSERT_TRUE(outcome.Problem);
    const auto shown = App::Framework::Failures::Describe(*outcome.Problem);
    EXPECT_EQ(shown.Text, Str("failure.sentence", {Place.Action, Str("failure.loginRefused.host", {"h"})}));
    EXPECT_EQ(shown.Tone, App::Theme::Tone::Danger);
    ASSERT_TRUE(outcome.Login);
    EXPECT_EQ(outcome.Fingerprint, A);
}

// What the probe stated (libssh's words behind a sentence of ours) reaches
// the page with its kind, in place of the English message.
TEST(SshIdentityFlowTest, AProbesStatedReasonReachesThePage)
{
    ScriptedHost host;
    host.ProbeFailure = Tests::ProbeFailed(std::nullopt, Core::FailureStage::Connect, Outcome::Unreachable,
                                           QStringLiteral("Protocol mismatch: HTTP/1.1 400 Bad Request"),
                                           Core::UserText::Reason("ssh.libraryReported", {QStringLiteral("x")}));
    ScriptedProbe probe(host);
    PagePin pin(std::nullopt);
    DialogService dialogs;
    Lifetime page;
    SshIdentityFlow flow(dialogs, probe);
    const auto outcome = Core::Async::WaitFor(flow.RunAsync(page.Token(), {"h", 22, "u"}, Place, pin, {}));
    ASSERT_TRUE(outcome.Problem);
    EXPECT_EQ(outcome.Problem->Kind, Outcome::Unreachable);
    EXPECT_EQ(outcome.Problem->Statement, host.ProbeFailure->Outcome.error().Statement);
    EXPECT_EQ(outcome.Problem->Stage, Core::FailureStage::Connect);
    EXPECT_EQ(App::Framework::Failures::Sentence(*outcome.Problem),
              Str("failure.sentence",
                  {Place.Action, Str("failure.withDetail", {Str("failure.unreachable.host", {"h"}),
                                                            Str("ssh.libraryReported", {QStringLiteral("x")})})}));
}

// The TLS flow, the same cases: the certificate probed with no credential,
// asked about, kept, and the connection held to it. A connection that met
// another certificate probes again (it cannot tell which it met) and asks.
TEST(TlsIdentityFlowTest, RunsEveryCase)
{
    QList<Case> cases = SharedCases();
    cases.append({
        {"connection meets a change, accepted",
         A,
         {A, B, B},
         false,
         {{{A, B}, "yes"}},
         {"probe", "login KEY-A", "probe", "login KEY-B"},
         {B},
         B,
         true,
         true,
         std::nullopt},
        {"connection meets a change, declined",
         A,
         {A, B, B},
         false,
         {{{A, B}, "no"}},
         {"probe", "login KEY-A", "probe"},
         {},
         {},
         false,
         true,
         Outcome::Declined},
        {"connection meets yet another",
         A,
         {A, B, C, D},
         false,
         {{{A, C}, "yes"}},
         {"probe", "login KEY-A", "probe", "login KEY-C"},
         {C},
         {},
         false,
         true,
         Outcome::IdentityChanged},
    });
    for (const Case& c : cases) {
        ScriptedHost host{c.Keys, c.RefusesLogin};
        RecordingPin pin(c.Pin);
        TlsIdentityFlow::Probe probe = [&host](Core::Async::CancellationToken) {
            host.Journal.append(QStringLiteral("probe"));
            const auto key = host.Shown();
            Core::Tls::TlsProbeResult result =
                key ? Core::Tls::TlsProbeResult(*key)
                    : Core::Fail(Core::Failure(Outcome::Refused, QStringLiteral("connection refused"), std::nullopt,
                                               Core::FailureStage::Connect));
            return [](Core::Tls::TlsProbeResult r) -> QCoro::Task<Core::Tls::TlsProbeResult> { co_return r; }(result);
        };
        TlsIdentityFlow::Connect connect = [&host](QString pinned, Core::Async::CancellationToken) {
            host.Journal.append(QStringLiteral("login ") + pinned);
            const bool other = host.Shown() != pinned;
            return [](bool r) -> QCoro::Task<bool> { co_return r; }(other);
        };
        DialogService dialogs;
        Lifetime page;
        TlsIdentityFlow flow(dialogs);
        Drive(c, host, pin, dialogs, page, flow.RunAsync(page.Token(), Place, probe, pin, connect));
    }
}

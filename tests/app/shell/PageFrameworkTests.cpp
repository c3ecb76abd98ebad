#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/HostIdentity.h"
#include "app/framework/Navigator.h"
#include "app/framework/TrustPrompt.h"
#include "app/localization/AppStrings.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/http/HttpStatusText.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TrustQuestion.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::DialogService;
using App::Framework::Failure;
using App::Framework::Outcome;
using App::Framework::TrustAnswer;
using App::Framework::TrustPrompt;
using App::Framework::TrustQuestion;
using App::Theme::Tone;
using App::Framework::Generation;
using App::Framework::Guard;
using App::Framework::Lifetime;
using App::Framework::Navigator;
using App::Framework::PageViewModel;

namespace {

// A page that writes its appearances into a shared journal.
class JournalPage : public PageViewModel {
public:
    JournalPage(QString name, QStringList& journal, bool keepOnBack = false, bool keepsKeys = false)
        : m_name(std::move(name)), m_journal(journal), m_keepOnBack(keepOnBack), m_keepsKeys(keepsKeys)
    {
    }
    QUrl PageUrl() const override { return {}; }
    bool OnBackRequested() override { return m_keepOnBack; }
    bool KeepsKeys() const override { return m_keepsKeys; }
    Guard TakeGuard() const { return Alive(); }
    using PageViewModel::CloseSelf;
    using PageViewModel::Run;

    // An action as pages write them: a guard, an await, then the page.
    QCoro::Task<> WaitThenWriteAsync(Tests::Gate& gate)
    {
        auto guard = Alive();
        co_await gate.PassAsync(guard.Token());
        m_journal.append(QStringLiteral("wrote ") + m_name);
    }
    QCoro::Task<> FailAsync(std::exception_ptr error)
    {
        co_await Core::Async::Delay(std::chrono::milliseconds(1), Core::Async::CancellationToken::None());
        std::rethrow_exception(error);
    }

protected:
    void OnAppearing() override { m_journal.append(QStringLiteral("+") + m_name); }
    void OnDisappearing() override { m_journal.append(QStringLiteral("-") + m_name); }

private:
    QString m_name;
    QStringList& m_journal;
    bool m_keepOnBack;
    bool m_keepsKeys;
};

struct Shell {
    QStringList journal;
    std::unique_ptr<Navigator> navigator;

    Shell()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        for (const auto* name : {"dashboard", "tools", "settings"}) {
            roots.push_back(std::make_unique<JournalPage>(QString::fromLatin1(name), journal));
        }
        navigator = std::make_unique<Navigator>(std::move(roots));
    }
    std::unique_ptr<PageViewModel> Page(const char* name, bool keepOnBack = false, bool keepsKeys = false)
    {
        return std::make_unique<JournalPage>(QString::fromLatin1(name), journal, keepOnBack, keepsKeys);
    }
    QStringList Take() { return std::exchange(journal, {}); }
};

} // namespace

// One visible page at a time: every change makes the old page disappear
// before the new one appears, across pushes, pops, tab switches and modal
// pages, and nothing appears before the window is shown.
TEST(NavigatorTest, AppearingAndDisappearingFollowTheVisiblePage)
{
    Shell shell;
    auto& nav = *shell.navigator;
    EXPECT_TRUE(shell.Take().isEmpty());
    EXPECT_EQ(nav.ShownPage(), nullptr);

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList expected;
    };
    const std::vector<Step> steps = {
        {"window shown", [&] { nav.SetWindowShown(true); }, {"+dashboard"}},
        {"push", [&] { nav.Push(shell.Page("detail")); }, {"-dashboard", "+detail"}},
        {"other tab", [&] { nav.SetCurrentTab(1); }, {"-detail", "+tools"}},
        {"same tab again", [&] { nav.SetCurrentTab(1); }, {}},
        {"tab out of range", [&] { nav.SetCurrentTab(7); }, {}},
        {"modal", [&] { nav.PushModal(shell.Page("lock")); }, {"-tools", "+lock"}},
        {"tab under modal", [&] { nav.SetCurrentTab(0); }, {}},
        {"modal gone", [&] { nav.PopModal(); }, {"-lock", "+detail"}},
        {"pop", [&] { nav.Pop(); }, {"-detail", "+dashboard"}},
        {"pop at root", [&] { nav.Pop(); }, {}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(shell.Take(), step.expected) << step.what;
    }
    EXPECT_EQ(nav.ShownPage(), nav.Root(0));
}

// Popping to the root closes every page above it at once; pages that were
// never on top never appear, and the QML stack is told the new depth once.
TEST(NavigatorTest, PopToRootClosesEveryPageAboveTheRoot)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    QPointer<PageViewModel> first = nav.Push(shell.Page("first"));
    QPointer<PageViewModel> second = nav.Push(shell.Page("second"));
    shell.Take();
    QList<int> depths;
    QObject::connect(&nav, &Navigator::pagesPopped, [&](int stack, int depth) {
        EXPECT_EQ(stack, 0);
        depths.append(depth);
    });

    nav.PopToRoot();

    EXPECT_EQ(shell.Take(), (QStringList{"-second", "+dashboard"}));
    EXPECT_EQ(depths, QList<int>{1});
    EXPECT_EQ(nav.Depth(0), 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsClosed() && second->IsClosed());
    // Deleted from the event loop, after the caller's handler returned.
    Tests::Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// A back request pops the top page unless that page keeps itself (the lock
// screen); a tab root is never popped.
TEST(NavigatorTest, BackRequestsRespectPagesThatRefuseToGo)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    EXPECT_FALSE(nav.goBack());
    EXPECT_FALSE(nav.CanGoBack());

    nav.Push(shell.Page("detail"));
    nav.PushModal(shell.Page("lock", /*keepOnBack*/ true));
    EXPECT_FALSE(nav.goBack());
    EXPECT_EQ(nav.ModalDepth(), 1);
    EXPECT_EQ(nav.Depth(0), 2);

    nav.PopModal();
    EXPECT_TRUE(nav.goBack());
    EXPECT_EQ(nav.Depth(0), 1);
}

TEST(NavigatorTest, RefusesMissingPages)
{
    Shell shell;
    EXPECT_THROW(shell.navigator->Push(nullptr), Core::ArgumentError);
    EXPECT_THROW(Navigator(std::vector<std::unique_ptr<PageViewModel>>{}), Core::ArgumentError);
}

// A reply that lands after its page was popped (still alive until the event
// loop deletes it) or after a newer request started is dropped.
TEST(PageLifetimeTest, GuardsFailOnceThePageClosesOrANewerRequestStarts)
{
    Shell shell;
    auto& nav = *shell.navigator;
    auto* page = static_cast<JournalPage*>(nav.Push(shell.Page("detail")));
    const auto guard = page->TakeGuard();
    EXPECT_TRUE(guard);
    nav.Pop();
    EXPECT_FALSE(guard);

    Guard outlived;
    {
        Lifetime lifetime;
        Generation loads(lifetime);
        auto older = loads.Next();
        auto newer = loads.Next();
        EXPECT_FALSE(older);
        EXPECT_TRUE(newer);
        loads.Invalidate();
        EXPECT_FALSE(newer);
        outlived = loads.Next();
        EXPECT_TRUE(outlived);
    }
    // The owner is gone; the guard still answers, without touching it.
    EXPECT_FALSE(outlived);
    EXPECT_FALSE(Guard());
}

// Questions are shown one at a time in the order asked; an alert has no
// accept; a service that goes away answers "cancel" to everybody waiting.
TEST(DialogServiceTest, AnswersQuestionsInOrder)
{
    auto dialogs = std::make_unique<DialogService>();
    int changes = 0;
    QObject::connect(dialogs.get(), &DialogService::changed, [&] { ++changes; });

    auto first = dialogs->ConfirmAsync("Delete?", "<b>lab</b> goes", "Delete", "Keep", false,
                                       Core::Async::CancellationToken::None());
    auto second = dialogs->AlertAsync("Done", "Deleted", "OK", Core::Async::CancellationToken::None());
    auto third = dialogs->ConfirmAsync("Again?", "", "Yes", "No", false, Core::Async::CancellationToken::None());
    ASSERT_TRUE(dialogs->IsOpen());
    EXPECT_TRUE(dialogs->IsQuestion());
    EXPECT_EQ(dialogs->Title(), "Delete?");
    EXPECT_EQ(dialogs->Message(), "<b>lab</b> goes");
    EXPECT_EQ(changes, 1);

    dialogs->answer(true);
    EXPECT_TRUE(Core::Async::WaitFor(std::move(first)));
    EXPECT_FALSE(dialogs->IsQuestion());
    EXPECT_EQ(dialogs->CancelText(), "OK");

    dialogs->answer(true);
    Core::Async::WaitFor(std::move(second));
    EXPECT_EQ(dialogs->Title(), "Again?");

    dialogs.reset();
    EXPECT_FALSE(Core::Async::WaitFor(std::move(third)));
}

// A question whose asker gave up is withdrawn on the asker's side once it
// resumes; a service that went meanwhile (between the cancel reaching the
// question and the asker resuming) is not touched then.
TEST(DialogServiceTest, AnAskerThatGaveUpOutlivesTheService)
{
    auto dialogs = std::make_unique<DialogService>();
    Core::Async::CancellationTokenSource asker;
    auto asked = dialogs->ConfirmAsync("Trust?", "A new certificate", "Trust", "Cancel", false, asker.Token());
    asker.Cancel();
    // One turn: the cancel reaches the question, whose asker resumes in the next.
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(asked.isReady());
    dialogs.reset();
    EXPECT_FALSE(Core::Async::WaitFor(std::move(asked)));
}

// While held (cover or lock page up) a pending question is not shown, its
// texts cannot be read and no answer reaches it; asked meanwhile, it waits;
// released, the first one shows again and is answered.
TEST(DialogServiceTest, HeldQuestionsWaitUnseenAndUnanswered)
{
    DialogService dialogs;
    auto first = dialogs.ConfirmAsync("Delete?", "lab", "Delete", "Keep", true, Core::Async::CancellationToken::None());
    dialogs.SetHeld(true);
    auto second = dialogs.ConfirmAsync("Trust?", "", "Trust", "Cancel", false, Core::Async::CancellationToken::None());
    EXPECT_FALSE(dialogs.IsOpen());
    EXPECT_TRUE(dialogs.IsPending());
    EXPECT_TRUE(dialogs.Title().isEmpty());
    EXPECT_FALSE(dialogs.IsDestructive());
    dialogs.answer(true);
    EXPECT_FALSE(first.isReady());

    dialogs.SetHeld(false);
    ASSERT_TRUE(dialogs.IsOpen());
    EXPECT_EQ(dialogs.Title(), "Delete?");
    dialogs.answer(true);
    EXPECT_TRUE(Core::Async::WaitFor(std::move(first)));
    EXPECT_EQ(dialogs.Title(), "Trust?");
    dialogs.answer(false);
    EXPECT_FALSE(Core::Async::WaitFor(std::move(second)));
}

// Escape reaches the navigator only when the focused control left it; a page
// whose content keeps every key (a console) is left by the back button only.
// A page closes itself, and whatever is above it, through the navigator.
TEST(NavigatorTest, BackKeyAndClosingAPageItself)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    nav.Push(shell.Page("console", false, /*keepsKeys*/ true));
    EXPECT_FALSE(nav.backKey());
    EXPECT_EQ(nav.Depth(0), 2);
    EXPECT_TRUE(nav.goBack());
    EXPECT_EQ(nav.Depth(0), 1);

    auto* editor = static_cast<JournalPage*>(nav.Push(shell.Page("editor")));
    nav.Push(shell.Page("picker"));
    EXPECT_TRUE(nav.backKey());
    EXPECT_EQ(nav.Depth(0), 2);
    nav.Push(shell.Page("picker"));
    editor->CloseSelf();
    EXPECT_EQ(nav.Depth(0), 1);
    EXPECT_TRUE(editor->IsClosed());
    static_cast<JournalPage*>(nav.Root(0))->CloseSelf();
    EXPECT_EQ(nav.Depth(0), 1) << "a tab's root never closes";
}

// A closed page's guards go stale and their tokens fire at once, but the page
// stays allocated until the last guard is gone: a coroutine resuming after
// the close never touches freed memory.
TEST(PageLifetimeTest, AClosedPageWaitsForItsGuardsAndCancelsTheirTokens)
{
    Shell shell;
    auto& nav = *shell.navigator;
    QPointer<JournalPage> page = static_cast<JournalPage*>(nav.Push(shell.Page("detail")));
    auto guard = std::make_unique<Guard>(page->TakeGuard());
    const auto token = guard->Token();
    EXPECT_FALSE(token.IsCancellationRequested());

    nav.Pop();
    EXPECT_FALSE(*guard);
    EXPECT_TRUE(token.IsCancellationRequested());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page) << "deleted while a guard was out";

    guard.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
}

// A newer request cancels the token of the one before; requests that share a
// generation go together; closing the page cancels them all.
TEST(PageLifetimeTest, GenerationsHandOutTokens)
{
    Lifetime lifetime;
    Generation loads(lifetime);
    auto first = loads.Next();
    auto second = loads.Next();
    EXPECT_TRUE(first.Token().IsCancellationRequested());
    EXPECT_FALSE(second.Token().IsCancellationRequested());

    auto shared = loads.Current();
    EXPECT_TRUE(shared);
    loads.Invalidate();
    EXPECT_FALSE(shared);
    EXPECT_TRUE(second.Token().IsCancellationRequested());

    auto later = loads.Current();
    auto other = loads.Current();
    EXPECT_TRUE(later && other);
    lifetime.End();
    EXPECT_TRUE(later.Token().IsCancellationRequested());
    EXPECT_TRUE(other.Token().IsCancellationRequested());
    EXPECT_FALSE(later);
}

// A page's action closed midway: the page stays until its task has ended,
// then goes; the task's token was cancelled with the close.
TEST(PageLifetimeTest, ClosedMidwayWaitsForTheAction)
{
    Shell shell;
    auto& nav = *shell.navigator;
    nav.SetWindowShown(true);
    auto* page = static_cast<JournalPage*>(nav.Push(shell.Page("editor")));
    Tests::Gate gate;
    gate.Closed = true;
    page->Run(page->WaitThenWriteAsync(gate));
    ASSERT_EQ(gate.Waiting(), 1);
    shell.Take();
    EXPECT_TRUE(Tests::ClosePageMidway(nav, page, [] {}));
    // The close cancelled the wait: the action stopped at its gate.
    EXPECT_EQ(gate.Waiting(), 1);
    EXPECT_FALSE(shell.journal.contains("wrote editor"));
}

// What a page's task throws reaches its status line through the one mapper;
// a cancellation shows nothing.
TEST(PageLifetimeTest, RunShowsWhatATaskThrows)
{
    Shell shell;
    auto& nav = *shell.navigator;
    auto* page = static_cast<JournalPage*>(nav.Push(shell.Page("form")));
    page->Run(page->FailAsync(std::make_exception_ptr(
        Core::FormatError(Core::FailureKind::Failed, QStringLiteral("Port 70000 is out of range.")))));
    ASSERT_TRUE(Tests::Eventually([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusText(), "Something went wrong. Details: Port 70000 is out of range.");
    EXPECT_EQ(page->StatusTone(), Tone::Danger);

    page->Run(page->FailAsync(std::make_exception_ptr(Core::Async::OperationCanceledError())));
    page->Run(page->FailAsync(std::make_exception_ptr(std::runtime_error("socket closed"))));
    ASSERT_TRUE(
        Tests::Eventually([&] { return page->StatusText() == "Something went wrong. Details: socket closed"; }));
}

// The one mapper: each kind becomes a sentence in the user's language, with
// what was being done and on which host. The library's or host's words are
// only ever a detail behind that sentence, and are left out for the kinds
// whose sentence says it all; InvalidInput alone is the page's own sentence.
TEST(FailureMapperTest, EachKindWithAndWithoutADetailInEnglishAndGerman)
{
    struct Case {
        Failure failure;
        const char* english;
        const char* german;
        Tone tone;
    };
    struct Reset {
        ~Reset() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } reset;
    const QString detail = QStringLiteral("Disk full");
    for (const char* language : {"en", "de"}) {
        App::Localization::AppStrings::Apply(QString::fromLatin1(language));
        const QString whois = App::Localization::Text("whois.action");
        const QString host = QStringLiteral("whois.example");
        const Case cases[] = {
            {{Outcome::None, {}, {}, {}}, "", "", Tone::None},
            {{Outcome::None, detail, whois, host}, "", "", Tone::None},
            {{Outcome::Cancelled, {}, {}, {}}, "", "", Tone::None},
            {{Outcome::Cancelled, "The operation was canceled.", whois, host}, "", "", Tone::None},
            {{Outcome::Unreachable, {}, {}, {}},
             "The host could not be reached.",
             "Der Host ist nicht erreichbar.",
             Tone::Danger},
            {{Outcome::Unreachable, "  ", {}, {}},
             "The host could not be reached.",
             "Der Host ist nicht erreichbar.",
             Tone::Danger},
            {{Outcome::Unreachable, "Network is unreachable", {}, host},
             "whois.example could not be reached. Details: Network is unreachable",
             "whois.example ist nicht erreichbar. Einzelheiten: Network is unreachable",
             Tone::Danger},
            {{Outcome::Refused, {}, {}, {}},
             "The connection was refused: nothing accepts connections on that port, or a firewall blocks it.",
             "Die Verbindung wurde abgelehnt: Auf diesem Port nimmt nichts Verbindungen an, oder eine Firewall sperrt "
             "ihn.",
             Tone::Danger},
            {{Outcome::Refused, "Connection refused", {}, host},
             "whois.example refused the connection: nothing accepts connections on that port, or a firewall blocks it.",
             "whois.example hat die Verbindung abgelehnt: Auf diesem Port nimmt nichts Verbindungen an, oder eine Firewall "
             "sperrt ihn.",
             Tone::Danger},
            {{Outcome::HostNotFound, {}, {}, {}},
             "The name could not be resolved. Check the name and this device's name resolution (DNS).",
             "Der Name ließ sich nicht auflösen. Prüfen Sie den Namen und die Namensauflösung (DNS) dieses Geräts.",
             Tone::Danger},
            {{Outcome::HostNotFound, "Host not found", whois, host},
             "The whois lookup failed. The name whois.example could not be resolved. Check the name and this device's name "
             "resolution (DNS).",
             "Die Whois-Abfrage ist fehlgeschlagen. Der Name whois.example ließ sich nicht auflösen. Prüfen Sie den Namen "
             "und die Namensauflösung (DNS) dieses Geräts.",
             Tone::Danger},
            {{Outcome::TimedOut, {}, {}, {}},
             "The host did not answer in time.",
             "Der Host hat nicht rechtzeitig geantwortet.",
             Tone::Danger},
            {{Outcome::TimedOut, "The operation was canceled.", {}, host},
             "whois.example did not answer in time.",
             "whois.example hat nicht rechtzeitig geantwortet.",
             Tone::Danger},
            {{Outcome::CommandTimedOut, {}, {}, {}},
             "The host is connected, but its command did not finish in time.",
             "Der Host ist verbunden, aber sein Befehl wurde nicht rechtzeitig fertig.",
             Tone::Danger},
            {{Outcome::CommandTimedOut, "Connected, but the command did not finish within 18 s.", {}, host},
             "whois.example is connected, but its command did not finish in time.",
             "whois.example ist verbunden, aber sein Befehl wurde nicht rechtzeitig fertig.",
             Tone::Danger},
            {{Outcome::LoginRefused, {}, {}, {}},
             "The user name, password or key was refused.",
             "Benutzername, Passwort oder Schlüssel wurde abgelehnt.",
             Tone::Danger},
            {{Outcome::LoginRefused, "Permission denied (password)", {}, host},
             "whois.example refused the user name, password or key.",
             "whois.example hat Benutzername, Passwort oder Schlüssel abgelehnt.",
             Tone::Danger},
            {{Outcome::IdentityChanged, {}, {}, host},
             "The identity of whois.example differs from the one you confirmed.",
             "Die Identität von whois.example weicht von der bestätigten ab.",
             Tone::Warning},
            {{Outcome::IdentityChanged, "Pinned A, presented B.", {}, {}},
             "The host's identity differs from the one you confirmed. Details: Pinned A, presented B.",
             "Die Identität des Hosts weicht von der bestätigten ab. Einzelheiten: Pinned A, presented B.",
             Tone::Warning},
            {{Outcome::ProtocolError, {}, {}, host},
             "whois.example answered in a way that could not be understood.",
             "Die Antwort von whois.example ließ sich nicht verstehen.",
             Tone::Danger},
            {{Outcome::ProtocolError, "The host's uptime is not a 64-bit integer.", whois, {}},
             "The whois lookup failed. The answer could not be understood. Details: The host's uptime is not a 64-bit "
             "integer.",
             "Die Whois-Abfrage ist fehlgeschlagen. Die Antwort ließ sich nicht verstehen. Einzelheiten: The host's "
             "uptime is not a 64-bit integer.",
             Tone::Danger},
            // A reason core states by key stands where the library's words
            // would, in the user's language.
            {{Outcome::ProtocolError,
              "The host's uptime is not a 64-bit integer.",
              whois,
              {},
              Core::UserText::Reason("esxi.reply.uptimeNotInt64")},
             "The whois lookup failed. The answer could not be understood. Details: The host's uptime is not a 64-bit "
             "integer.",
             "Die Whois-Abfrage ist fehlgeschlagen. Die Antwort ließ sich nicht verstehen. Einzelheiten: Die "
             "Betriebszeit des Hosts ist keine 64-Bit-Ganzzahl.",
             Tone::Danger},
            {{Outcome::HostError, "HTTP 503", {}, host, Core::Http::StatusReason(503)},
             "whois.example reported an error. Details: The server answered 503 (Service Unavailable).",
             "whois.example hat einen Fehler gemeldet. Einzelheiten: Der Server antwortete mit 503 (Dienst nicht "
             "verfügbar).",
             Tone::Danger},
            {{Outcome::HostError, "HTTP 418", {}, {}, Core::Http::StatusReason(418)},
             "The host reported an error. Details: The server answered 418.",
             "Der Host hat einen Fehler gemeldet. Einzelheiten: Der Server antwortete mit 418.",
             Tone::Danger},
            {{Outcome::HostError, {}, {}, host},
             "whois.example reported an error.",
             "whois.example hat einen Fehler gemeldet.",
             Tone::Danger},
            {{Outcome::HostError, "sh: 1: powershell: not found", {}, {}},
             "The host reported an error. Details: sh: 1: powershell: not found",
             "Der Host hat einen Fehler gemeldet. Einzelheiten: sh: 1: powershell: not found",
             Tone::Danger},
            {{Outcome::InvalidInput, {}, {}, {}}, "Something went wrong.", "Etwas ist schiefgegangen.", Tone::Danger},
            {{Outcome::InvalidInput, "Enter a host.", whois, host}, "Enter a host.", "Enter a host.", Tone::Danger},
            {{Outcome::Failed, {}, {}, {}}, "Something went wrong.", "Etwas ist schiefgegangen.", Tone::Danger},
            {{Outcome::Failed, {}, whois, host},
             "The whois lookup failed. Something went wrong with whois.example.",
             "Die Whois-Abfrage ist fehlgeschlagen. Mit whois.example ist etwas schiefgegangen.",
             Tone::Danger},
            {{Outcome::Failed, detail, {}, {}},
             "Something went wrong. Details: Disk full",
             "Etwas ist schiefgegangen. Einzelheiten: Disk full",
             Tone::Danger},
            {{Outcome::ConnectionLost, {}, {}, {}},
             "The connection was lost before the work was done.",
             "Die Verbindung ist abgebrochen, bevor die Arbeit fertig war.",
             Tone::Danger},
            {{Outcome::ConnectionLost, "Connection reset by peer", whois, host},
             "The whois lookup failed. The connection to whois.example was lost before the work was done.",
             "Die Whois-Abfrage ist fehlgeschlagen. Die Verbindung zu whois.example ist abgebrochen, bevor die Arbeit "
             "fertig war.",
             Tone::Danger},
            {{Outcome::DiskFull, {}, {}, {}},
             "The server's disk is full.",
             "Der Datenträger des Servers ist voll.",
             Tone::Danger},
            {{Outcome::DiskFull, "Writing failed: 0xC000007F", {}, host},
             "The disk of whois.example is full.",
             "Der Datenträger von whois.example ist voll.",
             Tone::Danger},
            {{Outcome::AccessDenied, {}, {}, {}},
             "The account has no right to do this.",
             "Das Konto hat nicht das Recht dazu.",
             Tone::Danger},
            {{Outcome::AccessDenied, "Permission denied", {}, host},
             "The account has no right to do this on whois.example.",
             "Das Konto hat auf whois.example nicht das Recht dazu.",
             Tone::Danger},
            {{Outcome::NotFound, {}, {}, {}},
             "The file or folder does not exist.",
             "Die Datei oder der Ordner existiert nicht.",
             Tone::Danger},
            {{Outcome::NotFound, "No such file or directory", {}, host},
             "The file or folder does not exist on whois.example.",
             "Die Datei oder der Ordner existiert auf whois.example nicht.",
             Tone::Danger},
            {{Outcome::Declined, {}, {}, {}},
             "Not trusted: nothing was sent and nothing is kept.",
             "Nicht vertraut: Es wurde nichts gesendet und nichts gespeichert.",
             Tone::Warning},
            {{Outcome::Declined, {}, {}, host},
             "whois.example was not trusted: nothing was sent to it and nothing is kept.",
             "whois.example wurde nicht vertraut: Es wurde nichts dorthin gesendet und nichts gespeichert.",
             Tone::Warning},
        };
        for (const auto& c : cases) {
            const auto view = App::Framework::Failures::Describe(c.failure);
            const QString expected = QString::fromUtf8(language == std::string("en") ? c.english : c.german);
            EXPECT_EQ(view.Text, expected) << language << " " << static_cast<int>(c.failure.Kind);
            EXPECT_EQ(view.Tone, c.tone) << language << " " << static_cast<int>(c.failure.Kind);
        }
    }
}

// A result's kind wins over its state's general one; an exception keeps the
// kind it was raised with, and a cancellation shows nothing.
TEST(FailureMapperTest, KindsFromResultsAndExceptions)
{
    using Core::Monitoring::ConnectivityState;
    using Core::Monitoring::EndpointPollResult;
    const auto refused =
        EndpointPollResult<int>::Failed({}, {}, Core::Failure(Outcome::Refused, QStringLiteral("Connection refused")));
    EXPECT_EQ(App::Framework::Failures::FromPoll(refused, QStringLiteral("Polling"), QStringLiteral("h")),
              (Failure{Outcome::Refused, "Connection refused", "Polling", "h"}));
    const auto mismatch =
        EndpointPollResult<int>::Failed({}, {}, Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("x")));
    EXPECT_EQ(App::Framework::Failures::FromPoll(mismatch).Kind, Outcome::IdentityChanged);
    EXPECT_EQ(App::Framework::Failures::FromPoll(EndpointPollResult<int>::Success({}, 1, {})).Kind, Outcome::None);
    EXPECT_EQ(App::Framework::Failures::FromException(
                  std::make_exception_ptr(Core::Error(Core::FailureKind::HostNotFound, QStringLiteral("nx"))))
                  .Kind,
              Outcome::HostNotFound);
    EXPECT_EQ(
        App::Framework::Failures::FromException(std::make_exception_ptr(Core::Async::OperationCanceledError())).Kind,
        Outcome::Cancelled);
}

// The one trust question: none when the presented fingerprint is the stored
// one; first use shows the presented one; a change shows both, old first, as
// a destructive question; a withdrawn question is a refusal.
TEST(TrustPromptTest, AsksFirstUseAndChangesOnly)
{
    DialogService dialogs;
    TrustPrompt prompt(dialogs);
    EXPECT_EQ(Core::Async::WaitFor(prompt.AskAsync({QStringLiteral("AA"), QStringLiteral("AA")},
                                                   Core::Async::CancellationToken::None())),
              TrustAnswer::Trust);
    EXPECT_FALSE(dialogs.IsOpen());

    auto first = prompt.AskAsync({std::nullopt, QStringLiteral("AA")}, Core::Async::CancellationToken::None());
    ASSERT_TRUE(dialogs.IsOpen());
    EXPECT_TRUE(dialogs.Message().contains("AA"));
    EXPECT_FALSE(dialogs.IsDestructive());
    dialogs.answer(true);
    EXPECT_EQ(Core::Async::WaitFor(std::move(first)), TrustAnswer::Trust);

    auto changed =
        prompt.AskAsync({QStringLiteral("OLD"), QStringLiteral("NEW")}, Core::Async::CancellationToken::None());
    ASSERT_TRUE(dialogs.IsOpen());
    EXPECT_LT(dialogs.Message().indexOf("OLD"), dialogs.Message().indexOf("NEW"));
    EXPECT_TRUE(dialogs.IsDestructive());
    dialogs.answer(false);
    EXPECT_EQ(Core::Async::WaitFor(std::move(changed)), TrustAnswer::Decline);

    Core::Async::CancellationTokenSource page;
    auto withdrawn = prompt.AskAsync({std::nullopt, QStringLiteral("BB")}, page.Token());
    ASSERT_TRUE(dialogs.IsOpen());
    page.Cancel();
    EXPECT_EQ(Core::Async::WaitFor(std::move(withdrawn)), TrustAnswer::Decline);
    EXPECT_FALSE(dialogs.IsOpen());
}

// The one identity flow, case by case: a probe that saw no key asks nothing
// and says why; the stored key presented again asks nothing; first use and a
// change ask (a change naming both keys); a decline is the one declined
// outcome; a page closed meanwhile withdraws the question and shows nothing.
TEST(HostIdentityTest, SettlesEveryCase)
{
    using App::Framework::HostIdentity;
    using App::Framework::PresentedIdentity;
    const Failure refused{Outcome::Refused, {}, QStringLiteral("The probe"), QStringLiteral("h")};
    const Failure none{Outcome::None};
    struct Case {
        const char* What;
        std::optional<QString> Stored;
        PresentedIdentity Presented;
        // Empty: no question is asked.
        QStringList AskedFor;
        bool Accept;
        bool Close;
        QString Fingerprint;
        bool Confirmed;
        std::optional<Failure> Problem;
    };
    const QString a = QStringLiteral("KEY-A");
    const QString b = QStringLiteral("KEY-B");
    const Case cases[] = {
        {"no key seen", a, {std::nullopt, refused}, {}, true, false, {}, false, refused},
        {"same key", a, {a, none}, {}, true, false, a, false, std::nullopt},
        {"first use", std::nullopt, {a, none}, {a}, true, false, a, true, std::nullopt},
        {"first use declined",
         std::nullopt,
         {a, none},
         {a},
         false,
         false,
         {},
         false,
         App::Framework::Failures::Declined()},
        {"changed key", a, {b, none}, {a, b}, true, false, b, true, std::nullopt},
        {"changed key declined", a, {b, none}, {a, b}, false, false, {}, false, App::Framework::Failures::Declined()},
        {"page closed", std::nullopt, {a, none}, {a}, true, true, {}, false, Failure{Outcome::Cancelled, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        DialogService dialogs;
        HostIdentity identity(dialogs);
        Core::Async::CancellationTokenSource page;
        auto settling = identity.SettleAsync(c.Stored, c.Presented, page.Token());
        EXPECT_EQ(dialogs.IsOpen(), !c.AskedFor.isEmpty()) << c.What;
        if (dialogs.IsOpen()) {
            Tests::ExpectTrustQuestion(dialogs, c.AskedFor, c.What);
            if (c.Close) {
                page.Cancel();
            } else {
                dialogs.answer(c.Accept);
            }
        }
        const auto settled = Core::Async::WaitFor(std::move(settling));
        EXPECT_EQ(settled.Fingerprint, c.Fingerprint) << c.What;
        EXPECT_EQ(settled.Confirmed, c.Confirmed) << c.What;
        EXPECT_EQ(settled.Problem, c.Problem) << c.What;
        EXPECT_EQ(settled.Trusted(), !c.Problem) << c.What;
        EXPECT_FALSE(dialogs.IsPending()) << c.What;
    }
}

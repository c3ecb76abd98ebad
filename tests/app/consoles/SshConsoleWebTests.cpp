#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "core/async/WaitFor.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/support/SshTestBed.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::SshConsoleViewModel;

namespace {

// The real page, web client included, in an offscreen window.
class WebConsole {
public:
    explicit WebConsole(SshConsoleViewModel& page)
    {
        m_engine.Engine.addImportPath(QStringLiteral("qrc:/"));
        m_engine.Install();
        auto* window = qobject_cast<QQuickWindow*>(m_engine.Create(R"(
            import QtQuick
            import QtQuick.Window
            Window { width: 900; height: 640; color: "black" }
        )"));
        if (!window) {
            return;
        }
        QQmlComponent component(&m_engine.Engine, page.PageUrl());
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(&page))}});
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        m_engine.m_created.prepend(object);
        auto* item = qobject_cast<QQuickItem*>(object);
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        View = item->findChild<QObject*>(QStringLiteral("consoleWebView"));
        m_holder = m_engine.Engine.newObject();
        m_callback = m_engine.Engine
                         .evaluate(QStringLiteral(
                             "(function (holder) { return function (v) { holder.value = v; holder.done = true; }; })"))
                         .call({m_holder});
    }

    // Evaluates the script in the page and returns its result.
    QVariant Run(const QString& script)
    {
        m_holder.setProperty(QStringLiteral("done"), false);
        QMetaObject::invokeMethod(View, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, m_callback));
        EXPECT_TRUE(Tests::PumpUntil([&] { return m_holder.property(QStringLiteral("done")).toBool(); }, 10000))
            << script.toStdString();
        return m_holder.property(QStringLiteral("value")).toVariant();
    }

    QString Screen()
    {
        return Run(QStringLiteral(
                       "(function () { if (!window.term) return ''; const b = term.buffer.active; const lines = [];"
                       " for (let i = 0; i < b.length; i++) { const l = b.getLine(i); if (l) lines.push(l.translateToString(true)); }"
                       " return lines.join('\\n'); })()"))
            .toString();
    }

    bool WaitForScreen(const QString& text, int milliseconds = 10000)
    {
        return Tests::PumpUntil([&] { return Screen().contains(text); }, milliseconds);
    }

    QObject* View = nullptr;

private:
    Tests::ThemedEngine m_engine;
    QJSValue m_holder;
    QJSValue m_callback;
};

} // namespace

// The terminal client in Chromium against the loopback sshd: size, resize,
// UTF-8 split across frames, and typed text reaching the shell.
TEST(SshConsoleWebTest, TerminalClientTalksToTheShell)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Tests::SshTestBed ssh;
    QTemporaryDir folder;
    App::Platform::Preferences preferences(folder.filePath(QStringLiteral("prefs.ini")));
    SshConsoleViewModel page(ssh.PasswordEndpoint(*sshd), ssh.Connector, preferences);
    WebConsole console(page);
    ASSERT_TRUE(console.View);
    ASSERT_TRUE(Tests::PumpUntil([&] { return console.Run(QStringLiteral("!!window.term")).toBool(); }, 20000));

    Core::Async::WaitFor(page.ConnectAsync());
    ASSERT_TRUE(page.HasSession()) << page.StatusText().toStdString();

    console.Run(QStringLiteral("term.resize(80, 24); 0"));
    console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("24 80")));
    console.Run(QStringLiteral("term.resize(100, 30); 0"));
    console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("30 100")));
    console.Run(QStringLiteral("term.input(\"printf 'h\\\\303'; sleep 0.3; printf '\\\\251llo-%s\\\\n' ok\\r\", true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("h\u00e9llo-ok"))) << console.Screen().toStdString();

    // Zoom goes to the client, which reports the size it now uses.
    page.zoomIn();
    EXPECT_TRUE(Tests::PumpUntil([&] { return preferences.GetInt32(QStringLiteral("TerminalFontSize"), 0) == 15; }));
}

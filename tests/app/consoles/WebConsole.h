#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "tests/support/QuickTestSupport.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQuickItem>

namespace Tollgard::Tests {

// The real page, web client included, in an offscreen window.
class WebConsole {
public:
    explicit WebConsole(App::Pages::ConsoleViewModel& page)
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
        Page = item;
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
        EXPECT_TRUE(PumpUntil([&] { return m_holder.property(QStringLiteral("done")).toBool(); }, 10000))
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

    bool WaitForVncConnected()
    {
        return PumpUntil([&] { return Run(QStringLiteral("window.vncState")).toString() == "connected"; }, 20000);
    }

    // The VNC client has drawn its framebuffer: a drawn one is opaque, and
    // the canvas starts transparent.
    bool VncScreenDrawn()
    {
        return Run(QStringLiteral(
                       "(function () { const c = document.querySelector('#screen canvas'); if (!c || !c.width) return false;"
                       " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                       " for (let i = 3; i < d.length; i += 4) if (d[i] !== 0) return true; return false; })()"))
            .toBool();
    }

    bool WaitForScreen(const QString& text, int milliseconds = 30000)
    {
        return PumpUntil([&] { return Screen().contains(text); }, milliseconds);
    }

    QQuickItem* Page = nullptr;
    QObject* View = nullptr;

private:
    Tests::ThemedEngine m_engine;
    QJSValue m_holder;
    QJSValue m_callback;
};

} // namespace Tollgard::Tests

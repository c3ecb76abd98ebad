#pragma once

#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/theme/Tone.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Framework {

class Navigator;
class PageHost;

// The base of every page's view model. The page's QML file is named by
// PageUrl; the Navigator creates it with this object as its `viewModel` and
// tells the view model when its page appears and disappears. Everything the
// page does lives in the subclass; the QML only binds and forwards.
//
// Every page has one status line (statusText, statusTone): what the page is
// doing or what went wrong, shown by the StatusLine control. Failures reach it
// through ShowFailure, which asks the one failure mapper for text and tone.
class PageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models are made by the page that opens them")
    Q_PROPERTY(QString title READ Title NOTIFY TitleChanged)
    Q_PROPERTY(QUrl pageUrl READ PageUrl CONSTANT)
    Q_PROPERTY(bool shown READ IsShown NOTIFY ShownChanged)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY statusTextChanged)
    Q_PROPERTY(int statusTone READ StatusToneValue NOTIFY statusToneChanged)
    Q_PROPERTY(bool keepsKeys READ KeepsKeys CONSTANT)

public:
    explicit PageViewModel(QObject* parent = nullptr) : QObject(parent) {}
    ~PageViewModel() override;

    QString Title() const { return m_title; }
    // The page's QML file, e.g. qrc:/Tollgard/pages/search/SearchPage.qml.
    virtual QUrl PageUrl() const = 0;
    // The page is the one the user sees (top of the visible stack).
    bool IsShown() const { return m_shown; }
    // Closed pages are gone for good; guards taken from them fail.
    bool IsClosed() const { return !m_lifetime.IsAlive(); }

    QString StatusText() const { return m_statusText; }
    Theme::Tone StatusTone() const { return m_statusTone; }
    int StatusToneValue() const { return static_cast<int>(m_statusTone); }

    // A back request (the back button, or Escape where the page lets keys go
    // back) reached this page. Returning true keeps the page: it may ask
    // first and close itself later (an editor with changes), or never go back
    // this way (the lock page). The default lets the navigator pop it.
    virtual bool OnBackRequested() { return false; }
    // Pages whose content takes every key (consoles) return true: Escape and
    // the back key reach the content and never leave the page; only the back
    // button does.
    virtual bool KeepsKeys() const { return false; }

    // Starts a coroutine of the page (an action, an appearing handler): the
    // page stays allocated until it ends, and whatever it throws reaches the
    // status line (a cancellation shows nothing).
    void Run(QCoro::Task<> task);

    // Guards and running tasks that keep this page allocated (tests).
    int PendingWork() const { return m_lifetime.HoldCount(); }

    // The QML page made for this view model (by PageStack). Closing the
    // view model deletes that page, and the view model itself goes only once
    // the page is gone: the page's bindings read this object and its parts
    // until the very end, and would meet null where they died first.
    Q_INVOKABLE void attachView(QObject* view);

Q_SIGNALS:
    void TitleChanged();
    void ShownChanged();
    void statusTextChanged();
    void statusToneChanged();

protected:
    void SetTitle(const QString& title)
    {
        if (title != m_title) {
            m_title = title;
            Q_EMIT TitleChanged();
        }
    }

    void ShowStatus(const QString& text, Theme::Tone tone);
    void ShowFailure(const Failure& failure);
    void ClearStatus() { ShowStatus({}, Theme::Tone::None); }

    // The page became visible / stopped being visible (another page went on
    // top, its tab was left, it was popped).
    virtual void OnAppearing() {}
    virtual void OnDisappearing() {}

    const Lifetime& PageLifetime() const { return m_lifetime; }
    // A guard that only checks the page is still open; its token is the
    // page's, cancelled when the page closes.
    Guard Alive() const { return m_lifetime.Token(); }
    Core::Async::CancellationToken PageToken() const { return m_lifetime.Closing(); }

    // Closes this page (and whatever is above it on its stack) through the
    // navigator that shows it; nothing when it is not on one.
    void CloseSelf();

    // Tells the user something after this page was closed (the failure of
    // an action that ran on): it shows on the dashboard.
    void NotifyAfterClose(const QString& text, Theme::Tone tone);

private:
    friend class Navigator;
    void SetShown(bool shown);
    void Close() { m_lifetime.End(); }
    // Closes the page and deletes it once nothing of it runs any more.
    void Release();

    QString m_title;
    bool m_shown = false;
    QString m_statusText;
    Theme::Tone m_statusTone = Theme::Tone::None;
    QPointer<PageHost> m_navigator;
    QPointer<QObject> m_view;
    Lifetime m_lifetime;
};

} // namespace Tollgard::App::Framework

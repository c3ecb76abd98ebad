#pragma once

#include "app/framework/Lifetime.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

namespace Tollgard::App::Framework {

class Navigator;

// The base of every page's view model. The page's QML file is named by
// PageUrl; the Navigator creates it with this object as its `viewModel` and
// tells the view model when its page appears and disappears. Everything the
// page does lives in the subclass; the QML only binds and forwards.
class PageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models are made by the page that opens them")
    Q_PROPERTY(QString title READ Title NOTIFY TitleChanged)
    Q_PROPERTY(QUrl pageUrl READ PageUrl CONSTANT)
    Q_PROPERTY(bool shown READ IsShown NOTIFY ShownChanged)

public:
    explicit PageViewModel(QObject* parent = nullptr) : QObject(parent) {}

    QString Title() const { return m_title; }
    // The page's QML file, e.g. qrc:/Tollgard/pages/search/SearchPage.qml.
    virtual QUrl PageUrl() const = 0;
    // The page is the one the user sees (top of the visible stack).
    bool IsShown() const { return m_shown; }
    // Closed pages are gone for good; guards taken from them fail.
    bool IsClosed() const { return !m_lifetime.IsAlive(); }

    // A back request (Escape, the back button) reached this page. Returning
    // true keeps the page; the default lets the navigator pop it.
    virtual bool OnBackRequested() { return false; }

Q_SIGNALS:
    void TitleChanged();
    void ShownChanged();

protected:
    void SetTitle(const QString& title)
    {
        if (title != m_title) {
            m_title = title;
            Q_EMIT TitleChanged();
        }
    }

    // The page became visible / stopped being visible (another page went on
    // top, its tab was left, it was popped).
    virtual void OnAppearing() {}
    virtual void OnDisappearing() {}

    const Lifetime& PageLifetime() const { return m_lifetime; }
    Guard Alive() const { return m_lifetime.Token(); }

private:
    friend class Navigator;
    void SetShown(bool shown)
    {
        if (shown == m_shown) {
            return;
        }
        m_shown = shown;
        Q_EMIT ShownChanged();
        if (shown) {
            OnAppearing();
        } else {
            OnDisappearing();
        }
    }
    void Close() { m_lifetime.End(); }

    QString m_title;
    bool m_shown = false;
    Lifetime m_lifetime;
};

} // namespace Tollgard::App::Framework

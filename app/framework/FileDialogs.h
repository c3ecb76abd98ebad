#pragma once

#include <QObject>
#include <QtQmlIntegration>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace Tollgard::App::Framework {

// Opens the window's file and folder dialogs (QtQuick.Dialogs). Qt 6.4 ends
// the process when a page opens a Qt Quick dialog whose QML did not load (a
// module missing from the install), so that is checked once first; and its
// file dialog highlights the first row without choosing it, so Open did
// nothing until a row was clicked: the highlighted row is the choice here.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogs(QQmlEngine* engine);
    static FileDialogs* create(QQmlEngine* engine, QJSEngine*);

    // Opens the dialog; false when it could not be shown.
    Q_INVOKABLE bool open(QObject* dialog);

private Q_SLOTS:
    // A list of Qt Quick's open dialog moved its highlight or got its rows.
    void FollowHighlightedRow();

private:
    bool QuickDialogsLoad();
    void FollowHighlightedRow(QObject* dialog);
    static void Follow(QQuickItem* list);

    QQmlEngine* m_engine;
    std::optional<bool> m_quickDialogsLoad;
};

} // namespace Tollgard::App::Framework

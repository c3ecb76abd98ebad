#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QQuickWindow;

namespace Tollgard::App::Framework {

// Opens the window's file and folder dialogs (QtQuick.Dialogs). Qt 6.4 ends
// the process when a page opens a Qt Quick dialog whose QML did not load (a
// module missing from the install), so that is checked once first; and its
// file dialog highlights the first row without choosing it, so Open did
// nothing until a row was clicked: the highlighted row is the choice here.
// Its folder dialog chose the highlighted subfolder, or nothing in a folder
// without subfolders (Open stayed off there): it chooses the folder it
// shows, which a double click or Return on a row enters.
// A dialog without a start folder would start in the process's working
// folder: it starts in the user's home folder instead. In Qt Quick's save
// dialog, Return in the list (which has the focus) saves under the name in
// the name field unless a row is highlighted: Qt would take the row that has
// the focus without showing it as chosen, or do nothing in an empty folder;
// Return in the name field saves too. Return and Enter press the focused
// button of every Qt Quick dialog (its buttons are Basic's, which take only
// Space). The folder bar's strip, which Qt leaves white, takes the theme's
// surface. While the location field holds the focus, rows that arrive do
// not replace the path typed there.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogs(QQmlEngine* engine);
    static FileDialogs* create(QQmlEngine* engine, QJSEngine*);

    // Opens the dialog; false when it could not be shown.
    Q_INVOKABLE bool open(QObject* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    // A list of Qt Quick's open dialog moved its highlight or got its rows.
    void FollowHighlightedRow();
    // Qt Quick's folder dialog changed its folder or its choice.
    void KeepShownFolder();
    // The save dialog's name field changed, or its folder did.
    void RememberName();
    void KeepName();

private:
    bool QuickDialogsLoad();
    static void StartFolder(QObject* dialog);
    void FollowHighlightedRow(QObject* dialog);
    void ChooseShownFolder(QObject* dialog);
    static void ShowFolderAsChoice(QObject* impl);
    void SaveOnReturn(QObject* dialog);
    void TakeKeys(QObject* dialog);
    static void PaintFolderBar(QQuickWindow* window);
    void SaveUnderTypedName();
    void ConnectTo(QObject* sender, const char* property, const char* slot, Qt::ConnectionType type);
    static QObject* DialogImpl(QQuickWindow* window);
    static void Follow(QQuickItem* list);
    // The location field of the folder bar beside the list (shown by Ctrl+L).
    static QQuickItem* LocationField(QQuickItem* list);

    QQmlEngine* m_engine;
    std::optional<bool> m_quickDialogsLoad;
    // The list of the Qt Quick save dialog that is open, if any.
    QPointer<QQuickItem> m_saveList;
    QPointer<QObject> m_saveImpl;
    // The name last in its name field.
    QString m_saveName;
    // The popup of the Qt Quick dialog that is open, if any.
    QPointer<QQuickItem> m_dialogItem;
    // The list of the open dialog whose highlighted row is its choice.
    QPointer<QQuickItem> m_followedList;
};

} // namespace Tollgard::App::Framework

#include "app/framework/FileDialogs.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace Tollgard::App::Framework {

namespace {

// What Qt Quick's file and folder dialogs import besides what every page does.
constexpr char QuickDialogImports[] = "import QtQml\n"
                                      "import Qt.labs.folderlistmodel\n"
                                      "import QtQuick.Dialogs.quickimpl\n"
                                      "QtObject {}\n";

// The platform themes that bring the desktop's own dialogs, which need no QML.
bool NativeDialogs()
{
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    return theme == "xdgdesktopportal" || theme == "gtk3";
}

QQuickItem* FindItem(QQuickItem* root, const QString& name)
{
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name && root->isVisible()) {
        return root;
    }
    const auto children = root->childItems();
    for (auto* child : children) {
        if (auto* found = FindItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

FileDialogs::FileDialogs(QQmlEngine* engine) : QObject(engine), m_engine(engine) {}

FileDialogs* FileDialogs::create(QQmlEngine* engine, QJSEngine*) { return new FileDialogs(engine); }

bool FileDialogs::QuickDialogsLoad()
{
    if (!m_quickDialogsLoad) {
        QQmlComponent probe(m_engine);
        probe.setData(QuickDialogImports, QUrl(QStringLiteral("qrc:/Tollgard/framework/FileDialogProbe.qml")));
        m_quickDialogsLoad = probe.isReady();
    }
    return *m_quickDialogsLoad;
}

bool FileDialogs::open(QObject* dialog)
{
    if (!dialog || (!NativeDialogs() && !QuickDialogsLoad())) {
        return false;
    }
    QMetaObject::invokeMethod(dialog, "open");
    if (!dialog->property("visible").toBool()) {
        return false;
    }
    FollowHighlightedRow(dialog);
    return true;
}

void FileDialogs::FollowHighlightedRow(QObject* dialog)
{
    // Only a dialog that opens one file or folder: a save dialog starts at
    // its suggested name. (FileDialog.OpenFile is 0; FolderDialog has no mode.)
    const QVariant mode = dialog->property("fileMode");
    if (mode.isValid() && mode.toInt() != 0) {
        return;
    }
    auto* window = qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QObject*>());
    auto* root = window ? window->contentItem() : nullptr;
    auto* list = FindItem(root, QStringLiteral("fileDialogListView"));
    if (!list) {
        list = FindItem(root, QStringLiteral("folderDialogListView"));
    }
    if (!list) {
        return; // the desktop's own dialog
    }
    // The folder's rows arrive after the dialog shows, and again on each
    // change of folder; the keys move the highlight.
    const QMetaMethod follow = metaObject()->method(metaObject()->indexOfSlot("FollowHighlightedRow()"));
    for (const char* name : {"currentIndex", "count"}) {
        const QMetaProperty property = list->metaObject()->property(list->metaObject()->indexOfProperty(name));
        connect(list, property.notifySignal(), this, follow, Qt::UniqueConnection);
    }
    Follow(list);
}

void FileDialogs::FollowHighlightedRow()
{
    if (auto* list = qobject_cast<QQuickItem*>(sender())) {
        Follow(list);
    }
}

void FileDialogs::Follow(QQuickItem* list)
{
    auto* row = list->property("currentItem").value<QQuickItem*>();
    auto* impl = row ? row->property("dialog").value<QObject*>() : nullptr;
    const QUrl file = row ? row->property("file").toUrl() : QUrl();
    if (!impl || !file.isValid()) {
        return;
    }
    const char* selection =
        impl->metaObject()->indexOfProperty("selectedFolder") >= 0 ? "selectedFolder" : "selectedFile";
    if (impl->property(selection).toUrl() != file) {
        impl->setProperty(selection, file);
    }
}

} // namespace Tollgard::App::Framework

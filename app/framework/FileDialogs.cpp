#include "app/framework/FileDialogs.h"

#include "app/theme/ThemeController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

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

// Marks a dialog that was opened here before.
constexpr char OpenedBefore[] = "tollgardOpenedBefore";

// FileDialog.SaveFile; FolderDialog has no mode.
constexpr int SaveFileMode = 2;

QQuickWindow* WindowOf(QObject* dialog)
{
    return qobject_cast<QQuickWindow*>(dialog->property("parentWindow").value<QObject*>());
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
    StartFolder(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    if (!dialog->property("visible").toBool()) {
        return false;
    }
    FollowHighlightedRow(dialog);
    ChooseShownFolder(dialog);
    TakeKeys(dialog);
    SaveOnReturn(dialog);
    return true;
}

void FileDialogs::TakeKeys(QObject* dialog)
{
    m_dialogItem = nullptr;
    auto* window = WindowOf(dialog);
    QObject* impl = window ? DialogImpl(window) : nullptr;
    auto* item = impl ? impl->property("contentItem").value<QQuickItem*>() : nullptr;
    while (item && !item->inherits("QQuickPopupItem")) {
        item = item->parentItem();
    }
    if (!item) {
        return; // the desktop's own
    }
    m_dialogItem = item;
    // Key events reach the window before the item that has the focus.
    window->installEventFilter(this);
    PaintFolderBar(window);
}

void FileDialogs::PaintFolderBar(QQuickWindow* window)
{
    const auto* theme = Theme::ThemeController::Current();
    if (!theme) {
        return;
    }
    // The dialog's items are the window's visual children, not its QObject
    // children.
    QList<QQuickItem*> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* item = items.at(i);
        items.append(item->childItems());
        if (!item->inherits("QQuickFolderBreadcrumbBar")) {
            continue;
        }
        if (auto* background = item->property("background").value<QQuickItem*>()) {
            background->setProperty("color", theme->cardBackground());
        }
    }
}

void FileDialogs::StartFolder(QObject* dialog)
{
    // Unset, Qt's dialog shows the working folder (which reads back as the
    // dialog's folder); a folder the page set, or the one the user went to
    // last time, stays.
    const QUrl folder = dialog->property("currentFolder").toUrl();
    const bool first = !dialog->property(OpenedBefore).toBool();
    dialog->setProperty(OpenedBefore, true);
    if (folder.isEmpty() || (first && folder == QUrl::fromLocalFile(QDir::currentPath()))) {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(home));
    }
}

void FileDialogs::SaveOnReturn(QObject* dialog)
{
    const QVariant mode = dialog->property("fileMode");
    auto* window = WindowOf(dialog);
    auto* list = window ? FindItem(window->contentItem(), QStringLiteral("fileDialogListView")) : nullptr;
    m_saveList = nullptr;
    m_saveImpl = nullptr;
    if (!mode.isValid() || mode.toInt() != SaveFileMode || !list) {
        return; // not a save dialog, or the desktop's own
    }
    auto* field = FindItem(window->contentItem(), QStringLiteral("fileNameTextField"));
    QObject* impl = DialogImpl(window);
    if (!field || !impl) {
        return;
    }
    m_saveList = list;
    m_saveImpl = impl;
    // Qt empties the name field on each change of folder: the name stays.
    m_saveName = field->property("text").toString();
    ConnectTo(field, "text", "RememberName()", Qt::DirectConnection);
    // After Qt has emptied the field.
    ConnectTo(impl, "currentFolder", "KeepName()", Qt::QueuedConnection);
}

void FileDialogs::ConnectTo(QObject* sender, const char* property, const char* slot, Qt::ConnectionType type)
{
    const QMetaProperty changed = sender->metaObject()->property(sender->metaObject()->indexOfProperty(property));
    const QMetaMethod method = metaObject()->method(metaObject()->indexOfSlot(slot));
    connect(sender, changed.notifySignal(), this, method, static_cast<Qt::ConnectionType>(type | Qt::UniqueConnection));
}

QObject* FileDialogs::DialogImpl(QQuickWindow* window)
{
    for (auto* child : window->findChildren<QObject*>()) {
        if ((child->inherits("QQuickFileDialogImpl") || child->inherits("QQuickFolderDialogImpl")) &&
            child->property("visible").toBool()) {
            return child;
        }
    }
    return nullptr;
}

void FileDialogs::RememberName()
{
    // A highlighted folder's name shows there too, but is no name to save under.
    const QString name = sender()->property("text").toString();
    const QString folder = m_saveImpl ? m_saveImpl->property("currentFolder").toUrl().toLocalFile() : QString();
    if (!name.isEmpty() && !QFileInfo(QDir(folder).absoluteFilePath(name)).isDir()) {
        m_saveName = name;
    }
}

void FileDialogs::KeepName()
{
    auto* impl = sender();
    if (impl && impl->property("fileName").toString().isEmpty() && !m_saveName.isEmpty()) {
        impl->setProperty("fileName", m_saveName);
    }
}

bool FileDialogs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    auto* window = qobject_cast<QQuickWindow*>(watched);
    auto* focus = window ? window->activeFocusItem() : nullptr;
    if (!focus || !m_dialogItem || !m_dialogItem->isVisible() || !m_dialogItem->isAncestorOf(focus)) {
        return false;
    }
    const bool press = event->type() == QEvent::KeyPress;
    // A button of the dialog (Open, Save, Cancel, a folder of the path):
    // pressed as Space presses it. The rows are Qt's own.
    if (focus->inherits("QQuickAbstractButton") && !focus->inherits("QQuickItemDelegate")) {
        if (!key->isAutoRepeat()) {
            QKeyEvent space(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                            QStringLiteral(" "));
            QCoreApplication::sendEvent(focus, &space);
        }
        return true;
    }
    if (!m_saveList || !m_saveList->isVisible()) {
        return false;
    }
    // The save dialog's name field saves under the name it holds.
    if (focus->objectName() == QLatin1String("fileNameTextField") ||
        (focus->parentItem() && focus->parentItem()->objectName() == QLatin1String("fileNameTextField"))) {
        if (press && !key->isAutoRepeat()) {
            SaveUnderTypedName();
        }
        return true;
    }
    if (focus != m_saveList && !m_saveList->isAncestorOf(focus)) {
        return false;
    }
    // A highlighted row is the user's choice: Qt enters a folder or takes
    // the file (the page asks before it is replaced).
    if (focus != m_saveList && focus == m_saveList->property("currentItem").value<QQuickItem*>()) {
        return false;
    }
    // The row clicks on release: both halves of the key are taken here.
    if (press && !key->isAutoRepeat()) {
        SaveUnderTypedName();
    }
    return true;
}

void FileDialogs::SaveUnderTypedName()
{
    auto* window = m_saveList->window();
    auto* field = window ? FindItem(window->contentItem(), QStringLiteral("fileNameTextField")) : nullptr;
    const QString name = field ? field->property("text").toString().trimmed() : QString();
    if (!m_saveImpl || name.isEmpty()) {
        return;
    }
    const QString folder = m_saveImpl->property("currentFolder").toUrl().toLocalFile();
    m_saveImpl->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).absoluteFilePath(name)));
    QMetaObject::invokeMethod(m_saveImpl, "accept");
}

void FileDialogs::FollowHighlightedRow(QObject* dialog)
{
    // Only a dialog that opens one file: a save dialog starts at its
    // suggested name, and a folder dialog chooses the folder it shows.
    // (FileDialog.OpenFile is 0; FolderDialog has no mode.)
    m_followedList = nullptr;
    const QVariant mode = dialog->property("fileMode");
    if (!mode.isValid() || mode.toInt() != 0) {
        return;
    }
    auto* window = WindowOf(dialog);
    auto* list = window ? FindItem(window->contentItem(), QStringLiteral("fileDialogListView")) : nullptr;
    if (!list) {
        return; // the desktop's own dialog
    }
    // The folder's rows arrive after the dialog shows, and again on each
    // change of folder; the keys move the highlight.
    m_followedList = list;
    for (const char* name : {"currentIndex", "count"}) {
        ConnectTo(list, name, "FollowHighlightedRow()", Qt::AutoConnection);
    }
    Follow(list);
}

void FileDialogs::ChooseShownFolder(QObject* dialog)
{
    auto* window = WindowOf(dialog);
    QObject* impl = window ? DialogImpl(window) : nullptr;
    if (!impl || !impl->inherits("QQuickFolderDialogImpl")) {
        return; // a file dialog, or the desktop's own
    }
    // Qt empties the choice on each change of folder (and a click on a row
    // makes that subfolder the choice): the folder shown is it again.
    ConnectTo(impl, "currentFolder", "KeepShownFolder()", Qt::DirectConnection);
    ConnectTo(impl, "selectedFolder", "KeepShownFolder()", Qt::DirectConnection);
    ShowFolderAsChoice(impl);
}

void FileDialogs::KeepShownFolder() { ShowFolderAsChoice(sender()); }

void FileDialogs::ShowFolderAsChoice(QObject* impl)
{
    const QUrl shown = impl ? impl->property("currentFolder").toUrl() : QUrl();
    if (shown.isValid() && impl->property("selectedFolder").toUrl() != shown) {
        impl->setProperty("selectedFolder", shown);
    }
}

void FileDialogs::FollowHighlightedRow()
{
    if (m_followedList) {
        Follow(m_followedList);
    }
}

QQuickItem* FileDialogs::LocationField(QQuickItem* list)
{
    // The list and the folder bar are in the same popup.
    auto* popup = list;
    while (popup && !popup->inherits("QQuickPopupItem")) {
        popup = popup->parentItem();
    }
    QList<QQuickItem*> items{popup ? popup : list};
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* item = items.at(i);
        if (item->inherits("QQuickFolderBreadcrumbBar")) {
            return item->property("textField").value<QQuickItem*>();
        }
        items.append(item->childItems());
    }
    return nullptr;
}

void FileDialogs::Follow(QQuickItem* list)
{
    // The location field shows the chosen file, and takes a new one each time
    // the choice changes: rows read while a path is being typed there (a
    // large or slow folder) would replace what the user typed.
    if (auto* field = LocationField(list); field && field->isVisible() && field->hasActiveFocus()) {
        return;
    }
    // A listing that arrives late (a slow disk, a busy machine) can leave the
    // list with rows and none highlighted, while Open would still take a
    // file: the dialog's choice, or the first row, is highlighted, as Qt
    // does for a folder it lists in time. The change comes back here.
    const int count = list->property("count").toInt();
    const int current = list->property("currentIndex").toInt();
    if (count > 0 && (current < 0 || current >= count)) {
        auto* model = list->property("model").value<QObject*>();
        auto* shown = list->window() ? DialogImpl(list->window()) : nullptr;
        if (!model || !shown) {
            return; // closing: the choice is made
        }
        int row = -1;
        QMetaObject::invokeMethod(model, "indexOf", Q_RETURN_ARG(int, row),
                                  Q_ARG(QUrl, shown->property("selectedFile").toUrl()));
        list->setProperty("currentIndex", row >= 0 && row < count ? row : 0);
        return;
    }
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

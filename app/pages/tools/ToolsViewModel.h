#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"

#include <QAbstractListModel>

namespace Tollgard::App::Pages {

// One tile of the tools hub: the tool it opens, its glyph and its texts.
struct ToolTile {
    ToolPage Tool;
    QString Icon;
    QString TitleKey;
    QString DescriptionKey;
};

// The hub's tiles, in the order shown. Fixed for the page's life.
class ToolTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")

public:
    enum Role { IconRole = Qt::UserRole + 1, TitleRole, DescriptionRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The tools tab: a tile per tool, each opening a fresh page of its tool on
// the tab's stack (every tap its own page, no guard against a second tap),
// and the bottom tab bar. The hub keeps no data and calls no service; the
// tool pages get their services from the shell's tool router.
class ToolsViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(ToolTileModel* tiles READ Tiles CONSTANT)

public:
    explicit ToolsViewModel(PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/ToolsPage.qml")); }

    // Every tool, in the order of the tiles.
    static const QList<ToolTile>& AllTiles();
    // The text key of a tool's name.
    static QString TitleKey(ToolPage tool);

    ToolTileModel* Tiles() { return &m_tiles; }

    // Opens the tool of the tile at this index.
    Q_INVOKABLE void openTile(int index);
    Q_INVOKABLE void openTab(int tab);
    Q_INVOKABLE void openSearch();

private:
    PageRoutes& m_routes;
    ToolTileModel m_tiles;
};

} // namespace Tollgard::App::Pages

#include "tests/app/window/LayoutCheck.h"

#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>

namespace Tollgard::Tests {
namespace {

// Rounding and hairline borders drawn over the next item are no fault.
constexpr qreal Slack = 1.5;

bool Inherits(const QObject* object, const char* className)
{
    for (const auto* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

qreal EffectiveOpacity(const QQuickItem* item)
{
    qreal opacity = 1;
    for (auto* at = item; at; at = at->parentItem()) {
        opacity *= at->opacity();
    }
    return opacity;
}

// Drawn: visible and not faded out. An item without a size still draws its
// children (nothing clips them).
bool Drawn(const QQuickItem* item) { return item->isVisible() && EffectiveOpacity(item) > 0.01; }

// Seen by a person: drawn, with a size.
bool Seen(const QQuickItem* item) { return Drawn(item) && item->width() > 0 && item->height() > 0; }

bool IsText(const QQuickItem* item) { return Inherits(item, "QQuickText"); }

// "Label 'hostEntry'" (QML's generated type names without their numbers).
QString Name(const QQuickItem* item)
{
    static const QRegularExpression generated(QStringLiteral("(_QMLTYPE_\\d+|_QML_\\d+)+$"));
    QString name = QString::fromLatin1(item->metaObject()->className()).remove(generated);
    if (!item->objectName().isEmpty()) {
        name += QStringLiteral(" '%1'").arg(item->objectName());
    }
    if (IsText(item)) {
        name += QStringLiteral(" \"%1\"").arg(item->property("text").toString().left(60));
    }
    return name;
}

// Where the item sits: the nearest named ancestors and the page it is on.
QString Path(const QQuickItem* item)
{
    QStringList parts{Name(item)};
    int named = 0;
    for (auto* at = item->parentItem(); at && named < 3; at = at->parentItem()) {
        if (!at->objectName().isEmpty() || QString::fromLatin1(at->metaObject()->className()).contains(u"Page")) {
            parts.prepend(Name(at));
            ++named;
        }
    }
    return parts.join(QStringLiteral(" > "));
}

// What a text item paints, in its own coordinates: its box, or more where its
// text runs past it (aligned as it is).
QRectF PaintedRect(const QQuickItem* item)
{
    QRectF box(0, 0, item->width(), item->height());
    if (!IsText(item)) {
        return box;
    }
    const qreal width = std::max(box.width(), item->property("contentWidth").toReal());
    const qreal height = std::max(box.height(), item->property("contentHeight").toReal());
    const int align = item->property("horizontalAlignment").toInt();
    const int valign = item->property("verticalAlignment").toInt();
    const qreal x = (align & Qt::AlignRight)     ? box.width() - width
                    : (align & Qt::AlignHCenter) ? (box.width() - width) / 2
                                                 : 0;
    const qreal y = (valign & Qt::AlignBottom)    ? box.height() - height
                    : (valign & Qt::AlignVCenter) ? (box.height() - height) / 2
                                                  : 0;
    return QRectF(x, y, width, height);
}

// Lists and forms: their children are laid out one beside the other.
bool LaysOutItsChildren(const QQuickItem* item)
{
    for (const char* kind :
         {"QQuickColumn", "QQuickRow", "QQuickGrid", "QQuickFlow", "QQuickLinearLayout", "QQuickGridLayout"}) {
        if (Inherits(item, kind)) {
            return true;
        }
    }
    // The rows of a list or grid view lie in its content item.
    auto* view = item->parentItem();
    return view && Inherits(view, "QQuickItemView") && view->property("contentItem").value<QQuickItem*>() == item;
}

// The item and what it shows that a person reads or uses (its text and its
// controls, not shadows or focus rings, which are drawn past an item on
// purpose), in the coordinates of `space`. Clipping items and views keep
// their contents inside them.
void AddShownArea(const QQuickItem* item, const QQuickItem* space, QRectF& area, bool top)
{
    if (!top && !Drawn(item)) {
        return;
    }
    if (top || (Seen(item) && (IsText(item) || Inherits(item, "QQuickControl") || Inherits(item, "QQuickTextInput")))) {
        area |= item->mapRectToItem(space, PaintedRect(item));
    }
    if (item->clip() || Inherits(item, "QQuickFlickable")) {
        return;
    }
    for (auto* child : item->childItems()) {
        AddShownArea(child, space, area, false);
    }
}

QRectF ShownArea(const QQuickItem* item, const QQuickItem* space)
{
    QRectF area;
    AddShownArea(item, space, area, true);
    return area;
}

void CheckSiblings(const QQuickItem* container, QStringList& problems)
{
    const auto* view = container->parentItem();
    const QQuickItem* highlight =
        view && Inherits(view, "QQuickItemView") ? view->property("highlightItem").value<QQuickItem*>() : nullptr;
    QList<std::pair<const QQuickItem*, QRectF>> shown;
    for (auto* child : container->childItems()) {
        if (child != highlight && Seen(child) && !Inherits(child, "QQuickRepeater")) {
            shown.append({child, ShownArea(child, container)});
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRectF common = shown[i].second & shown[j].second;
            if (common.width() > Slack && common.height() > Slack) {
                problems << QStringLiteral("overlap of %1 x %2 px: %3 and %4")
                                .arg(qRound(common.width()))
                                .arg(qRound(common.height()))
                                .arg(Path(shown[i].first), Name(shown[j].first));
            }
        }
    }
}

// A text cut off: elided or stopped at its line count, or reaching past an
// item that clips it (or the window) in a direction that does not scroll.
void CheckText(const QQuickItem* text, const QQuickWindow* window, QStringList& problems)
{
    if (text->property("text").toString().trimmed().isEmpty()) {
        return;
    }
    if (text->property("truncated").toBool()) {
        problems << QStringLiteral("text cut off (elided): %1").arg(Path(text));
        return;
    }
    const QRectF painted = text->mapRectToScene(PaintedRect(text));
    bool scrollsAcross = false;
    bool scrollsDown = false;
    const auto cut = [&](const QRectF& bounds, const QString& by) {
        const bool across =
            !scrollsAcross && (painted.left() < bounds.left() - Slack || painted.right() > bounds.right() + Slack);
        const bool down =
            !scrollsDown && (painted.top() < bounds.top() - Slack || painted.bottom() > bounds.bottom() + Slack);
        if (across || down) {
            problems << QStringLiteral("text cut off by %1: %2").arg(by, Path(text));
            return true;
        }
        return false;
    };
    for (auto* at = text->parentItem(); at; at = at->parentItem()) {
        if (Inherits(at, "QQuickFlickable")) {
            // What a view scrolls to is not cut; across a view that does not
            // scroll that way, it is.
            scrollsAcross = scrollsAcross || at->property("contentWidth").toReal() > at->width() + Slack;
            scrollsDown = scrollsDown || at->property("contentHeight").toReal() > at->height() + Slack;
        }
        if (at->clip() && cut(at->mapRectToScene(QRectF(0, 0, at->width(), at->height())), Name(at))) {
            return;
        }
    }
    cut(QRectF(0, 0, window->width(), window->height()), QStringLiteral("the window's edge"));
}

void Walk(const QQuickItem* item, const QQuickWindow* window, QStringList& problems)
{
    if (!Drawn(item)) {
        return;
    }
    if (LaysOutItsChildren(item)) {
        CheckSiblings(item, problems);
    }
    if (IsText(item)) {
        CheckText(item, window, problems);
    }
    for (auto* child : item->childItems()) {
        Walk(child, window, problems);
    }
}

} // namespace

QStringList LayoutProblems(QQuickWindow* window)
{
    QStringList problems;
    Walk(window->contentItem(), window, problems);
    problems.removeDuplicates();
    return problems;
}

} // namespace Tollgard::Tests

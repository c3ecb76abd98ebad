#pragma once

// Looks over a window's items for what a person sees as broken layout: two
// items side by side in a list or a form (a column, a row, a grid, a layout,
// the rows of a list view) that lie over each other, counting the text and
// controls inside each, and text that is cut off (elided, cut at its line
// count, or running past the window's edge where nothing scrolls to it).

#include <QQuickWindow>
#include <QStringList>

namespace Tollgard::Tests {

// One sentence per fault found, naming the items by their path of object
// names and types.
QStringList LayoutProblems(QQuickWindow* window);

} // namespace Tollgard::Tests

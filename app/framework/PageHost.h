#pragma once

#include <QObject>

namespace Tollgard::App::Framework {

class Notices;
class PageViewModel;

// What a page asks of the navigator that shows it: to be closed, and where
// to leave what the user must still hear once it is gone. A page knows its
// navigator only by this.
class PageHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Pops the page and every page above it, from whichever stack holds it.
    virtual void Remove(PageViewModel* page) = 0;
    // Where pages leave what the user must hear after they are closed.
    virtual Notices* GetNotices() const = 0;
};

} // namespace Tollgard::App::Framework

#pragma once

#include "app/framework/PageViewModel.h"

namespace Tollgard::Tests {

// A page with nothing on it: the root under a page a test pushes, or a page
// that covers another. It has no QML, so it is never shown in a window.
class BlankPage final : public App::Framework::PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

} // namespace Tollgard::Tests

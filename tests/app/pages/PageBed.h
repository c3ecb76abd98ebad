#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/BlankPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tollgard::Tests {

// A navigator with a blank root under the page, and the dialogs the page asks.
template<typename Page>
struct PageBed {
    App::Framework::DialogService Dialogs;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    Page* Shown = nullptr;

    explicit PageBed(const std::function<std::unique_ptr<Page>(App::Framework::DialogService&)>& make)
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Shown = static_cast<Page*>(Navigator->Push(make(Dialogs)));
        Navigator->SetWindowShown(true);
    }
    ~PageBed()
    {
        Navigator.reset();
        Wait(std::chrono::milliseconds(20));
    }

    QString Answer(bool accept)
    {
        EXPECT_TRUE(Eventually([this] { return Dialogs.IsOpen(); }));
        const QString title = Dialogs.Title();
        Dialogs.answer(accept);
        return title;
    }
};

} // namespace Tollgard::Tests

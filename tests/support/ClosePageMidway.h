#pragma once

#include "app/framework/Navigator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace Tollgard::Tests {

// Closes a page in the middle of an await, as a user going back does: the
// page is popped, the event loop deletes what it would delete by now, and only
// then does the held reply arrive (release). Under AddressSanitizer a
// coroutine that touches the page after that reports a use-after-free. The
// page must be gone once its coroutines have ended: a page that stays (a
// guard kept in a member, a task that never ends) is a failure too.
//
//     auto* page = navigator.Push(...);
//     page->save();                        // waits at the service's gate
//     EXPECT_TRUE(ClosePageMidway(navigator, page, [&] { service.Gate.Open(); }));
inline ::testing::AssertionResult ClosePageMidway(App::Framework::Navigator& navigator,
                                                  App::Framework::PageViewModel* page,
                                                  const std::function<void()>& release)
{
    QPointer<App::Framework::PageViewModel> watched(page);
    navigator.Remove(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (release) {
        release();
    }
    // Let every queued resumption run, then the deletes they made due.
    QElapsedTimer timer;
    timer.start();
    while (watched && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (watched) {
        return ::testing::AssertionFailure() << "the closed page was not deleted once its work ended ("
                                             << watched->PendingWork() << " guard(s) or task(s) still out)";
    }
    return ::testing::AssertionSuccess();
}

} // namespace Tollgard::Tests

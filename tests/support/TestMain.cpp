#include "tests/support/ThreadsAtExit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Coroutine tests drive their tasks with Async::WaitFor, which spins a local
// event loop; Qt wants an application object for that.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Tollgard::Tests::NamePoolThreads();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Tollgard::Tests::EndThreadsBeforeExit();
    return result;
}

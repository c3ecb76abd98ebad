#include <QCoreApplication>

#include <gtest/gtest.h>

// Coroutine tests drive their tasks with QCoro::waitFor, which spins a local
// event loop; Qt wants an application object for that.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

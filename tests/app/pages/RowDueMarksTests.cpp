#include "app/pages/dashboard/EndpointRowViewModel.h"
#include "app/pages/dashboard/RowDueMarks.h"
#include "tests/support/QtPrinters.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tollgard;
using namespace std::chrono_literals;
using App::Pages::EndpointRowViewModel;
using App::Pages::RowDueMarks;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

// Marks fall due in the order they were made, each with its serial; one whose
// row went away falls due unheard. Marks due together take a turn each once
// the turn's budget is spent, and one turn when it lasts.
TEST(RowDueMarksTest, DueInOrderABudgetPerTurn)
{
    for (const auto budget : {0ms, 1000ms}) {
        SCOPED_TRACE(budget.count());
        std::vector<std::unique_ptr<EndpointRowViewModel>> rows;
        for (const char* name : {"a", "b", "gone", "c"}) {
            rows.push_back(std::make_unique<EndpointRowViewModel>(
                EndpointConfig::Create(EndpointType::Ssh, QString::fromLatin1(name), QStringLiteral("h"), {})));
        }
        QStringList heard;
        RowDueMarks marks([] { return 30ms; },
                          [&](EndpointRowViewModel& row, std::uint64_t serial) {
                              heard.append(row.DisplayName() + QString::number(serial));
                          },
                          budget);
        for (std::uint64_t i = 0; i < rows.size(); ++i) {
            marks.Mark(*rows.at(i), i);
        }
        rows.at(2).reset();
        // All of them due by the time the event loop looks.
        QThread::msleep(40);
        qsizetype most = 0;
        QElapsedTimer limit;
        limit.start();
        while (heard.size() < 3 && limit.elapsed() < 5000) {
            const auto before = heard.size();
            QCoreApplication::processEvents();
            most = std::max(most, heard.size() - before);
        }
        EXPECT_EQ(heard, (QStringList{"a0", "b1", "c3"}));
        EXPECT_EQ(most, budget == 0ms ? 1 : 3);
    }
}

#include "core/common/ExceptionChainFormatter.h"

#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tollgard::Core;

TEST(ExceptionChain, OneEntryPerNestedErrorOutermostFirst)
{
    EXPECT_EQ(ExceptionChainFormatter::Describe(std::exception_ptr()), QString());
    EXPECT_EQ(ExceptionChainFormatter::Describe(FormatError(FailureKind::ProtocolError, QStringLiteral("bad"))),
              QStringLiteral("FormatError: bad"));
    try {
        try {
            try {
                throw std::runtime_error("connection reset");
            } catch (...) {
                std::throw_with_nested(Async::OperationCanceledError());
            }
        } catch (...) {
            std::throw_with_nested(InvalidOperationError(FailureKind::Failed, QStringLiteral("request failed")));
        }
    } catch (...) {
        EXPECT_EQ(ExceptionChainFormatter::Describe(std::current_exception()),
                  QStringLiteral("InvalidOperationError: request failed <- OperationCanceledError: The operation was "
                                 "canceled. <- runtime_error: connection reset"));
    }
}

#pragma once

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

namespace Tollgard::Tests {

// Under CI (the environment variable CI set) every peer must be there: a
// machine without root, sshd or smbd must not pass by skipping everything.
inline bool PeersRequired() { return qEnvironmentVariableIsSet("CI"); }

} // namespace Tollgard::Tests

// Skips the test when `reasonExpr` (an optional text) says why what it needs
// cannot run here; fails it instead under CI. ctest shows the skip as skipped.
#define TOLLGARD_REQUIRE_AVAILABLE(what, reasonExpr)                                                                   \
    do {                                                                                                               \
        if (const std::optional<QString> tollgardUnavailable = (reasonExpr)) {                                         \
            if (::Tollgard::Tests::PeersRequired()) {                                                                  \
                FAIL() << what << " unavailable under CI: " << tollgardUnavailable->toStdString();                     \
            }                                                                                                          \
            GTEST_SKIP() << what << " unavailable: " << tollgardUnavailable->toStdString();                            \
        }                                                                                                              \
    } while (false)

// The same for a fixture with a static UnavailableReason().
#define TOLLGARD_REQUIRE_PEER(Fixture) TOLLGARD_REQUIRE_AVAILABLE(#Fixture, Fixture::UnavailableReason())

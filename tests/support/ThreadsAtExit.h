#pragma once

namespace Tollgard::Tests {

// Names the threads of the pools blocking work runs on (SSH and Qt's global
// one), so that EndThreadsBeforeExit can wait for exactly those to end. Call
// in main once the application object exists, before any test runs.
void NamePoolThreads();

// Ends the idle threads of the thread pools, waits until each of them is
// gone, and gives other threads winding down a moment, so the leak check at
// exit sees only what the code under test left behind: pool threads keep
// OpenSSL's per-thread state until they end, and Qt's threads run their
// thread-local destructors after QThread::wait has returned. Call after the
// tests, before main returns.
void EndThreadsBeforeExit();

} // namespace Tollgard::Tests

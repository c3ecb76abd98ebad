#pragma once

namespace Tollgard::Tests {

// Ends the idle threads of the thread pools and waits until threads that are
// winding down have gone, so the leak check at exit sees only what the code
// under test left behind: pool threads keep OpenSSL's per-thread state until
// they end, and Qt's detached threads run their thread-local destructors
// after QThread::wait has returned. Call after the tests, before main returns.
void EndThreadsBeforeExit();

} // namespace Tollgard::Tests

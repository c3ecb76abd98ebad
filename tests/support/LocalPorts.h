#pragma once

namespace Tollgard::Tests {

// A loopback TCP port that accepts connections (the kernel completes the
// handshake) and never says a word: for time-out tests.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port with nothing listening on it (connections are refused).
// Another test's server may take it once this returns: where a refusal is
// what the test is about, hold a RefusingPort instead.
int ClosedLoopbackPort();

// A loopback port bound and never listened on, for as long as the object
// lives: connections to it are refused, and no other server can take it.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// True when a TCP connection to the loopback port succeeds (a server that
// has started listening).
bool LoopbackPortAccepts(int port);

} // namespace Tollgard::Tests

#pragma once

#include <vector>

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
    // The connections made to it so far (each is taken off the queue and
    // held open, still unanswered): where a test shows that nothing was
    // sent, by the count rather than by how soon the caller gave up.
    int Connections();

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// A loopback port bound and never listened on, for as long as the object
// lives: connections to it are refused, and no other server can take it
// (a port merely found free may be taken by another test's server before
// the refusal is tried, which then answers in its place).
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

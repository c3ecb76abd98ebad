#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace Tollgard::Tests {

// An interactive bash on a pseudo-terminal of its own, as a terminal server
// runs one for each console: what the shell prints comes out of output(),
// Write types into it, Resize sets the terminal's size (the shell's
// foreground job gets SIGWINCH from the kernel). Job control is off, so every
// command runs in the shell's own process group, and the destructor ends
// that group by the shell's pid and reaps the shell. The shell also dies with
// the test process.
class PtyShell : public QObject {
    Q_OBJECT
public:
    struct Options {
        int Columns = 80;
        int Rows = 24;
        // The prompt (PS1) as the shell shows it.
        QString Prompt = QStringLiteral("$ ");
    };

    // Why no shell can run here (bash or a pseudo-terminal missing), or nothing.
    static std::optional<QString> UnavailableReason();
    // Starts the shell in a temporary home folder; null when it cannot start.
    static std::unique_ptr<PtyShell> Start(const Options& options);

    ~PtyShell() override;
    PtyShell(const PtyShell&) = delete;
    PtyShell& operator=(const PtyShell&) = delete;

    qint64 Pid() const { return m_pid; }
    // False once the shell has ended (it exited, or its terminal hung up).
    bool IsRunning() const { return m_running; }

    // Bytes as typed, in order; what the terminal cannot take yet waits here.
    void Write(const QByteArray& bytes);
    void Resize(int columns, int rows);
    // Stops or starts reading the terminal, as a proxy blocked on a full
    // socket does: the shell then waits to write.
    void SetReading(bool reading);

Q_SIGNALS:
    void output(const QByteArray& bytes);
    // The shell's side of the terminal closed; emitted once.
    void finished();

private:
    PtyShell() = default;
    void OnReadable();
    void OnWritable();
    void Stop();

    QTemporaryDir m_home;
    int m_master = -1;
    qint64 m_pid = 0;
    bool m_running = false;
    bool m_reading = true;
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};

} // namespace Tollgard::Tests

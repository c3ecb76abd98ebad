#pragma once

#include "tests/support/SshdFixture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Tollgard::Tests {

// A fake remote command on the fake-tools PATH of an SshdFixture (start the
// fixture with FakeToolsFirstInPath). Every call records its arguments
// exactly as the remote shell split them, then answers with the standard
// output, standard error and exit status set for its first argument, or
// with the default answer. A call with no answer set exits with 127.
class ScriptedTool {
public:
    // Installs the tool, replacing any earlier one of that name with its calls and answers.
    ScriptedTool(SshdFixture& sshd, const QString& name);

    struct Answer {
        QByteArray StandardOutput;
        QByteArray StandardError;
        int ExitStatus = 0;
        // After writing its output the call ends the SSH connection, as a
        // host that goes down does, and never exits by itself.
        bool DropConnection = false;
    };

    // The answer to every call whose first argument is firstArgument.
    void SetAnswer(const QString& firstArgument, const Answer& answer);
    // The answer to every other call.
    void SetDefaultAnswer(const Answer& answer);

    // The arguments of every call so far, in call order.
    QList<QStringList> Calls() const;

    // The bytes of a file under tests/fixtures/.
    static QByteArray Fixture(const QString& relativePath);

private:
    void WriteAnswer(const QString& key, const Answer& answer);

    QString m_state;
};

} // namespace Tollgard::Tests

#pragma once

#include "tests/support/SshdFixture.h"

#include <QList>
#include <QString>

namespace Tollgard::Tests {

// A remote command that never returns, as a `docker` whose daemon hangs: a
// script on the fake-tools PATH of an SshdFixture (started with
// FakeToolsFirstInPath) that records its process id and sleeps for minutes.
class HungTool {
public:
    // Installs the tool, replacing any earlier one of that name.
    HungTool(SshdFixture& sshd, const QString& name);
    // Ends the calls still running.
    ~HungTool();
    HungTool(const HungTool&) = delete;
    HungTool& operator=(const HungTool&) = delete;

    // The process ids of the calls so far, in call order.
    QList<qint64> Calls() const;
    // The calls still running on the host.
    QList<qint64> Running() const;

private:
    QString m_pids;
};

} // namespace Tollgard::Tests

#pragma once

#include <QString>
#include <QStringList>

namespace Tollgard::Tests {

// While alive: every logging category of the application logs at debug
// level, and every message (of any category) is kept here as
// "category: text". One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Messages() const;
    // All messages as one text, for looking for what must not be there.
    QString Text() const;
};

} // namespace Tollgard::Tests

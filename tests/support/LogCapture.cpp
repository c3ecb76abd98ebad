#include "tests/support/LogCapture.h"

#include <QLoggingCategory>

#include <mutex>

namespace Tollgard::Tests {

namespace {

std::mutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void Keep(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard guard(g_mutex);
    g_messages << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + message;
}

} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard guard(g_mutex);
        g_messages.clear();
    }
    QLoggingCategory::setFilterRules(QStringLiteral("tollgard.*.debug=true"));
    g_previous = qInstallMessageHandler(&Keep);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QString());
}

QStringList LogCapture::Messages() const
{
    std::lock_guard guard(g_mutex);
    return g_messages;
}

QString LogCapture::Text() const { return Messages().join(QLatin1Char('\n')); }

} // namespace Tollgard::Tests

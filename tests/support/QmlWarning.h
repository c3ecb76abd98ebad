#pragma once

// Which log messages are QML's warnings (a failed binding, an unknown
// property, a type error): window tests fail on one, and so do the
// benchmarks that show pages.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace Tollgard::Tests {

inline bool IsQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    const bool fromQml = category.startsWith(QLatin1String("qt.qml")) || category == QLatin1String("js") ||
                         message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String("qrc:/"));
    return fromQml && type != QtDebugMsg && type != QtInfoMsg;
}

} // namespace Tollgard::Tests

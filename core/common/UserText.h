#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstddef>
#include <utility>

namespace Tollgard::Core {

// A sentence of this application's own, meant for the user: the key of the
// application's string tables and the parts that vary ({0}, {1}, ...). Core
// keeps no tables, so it never words such a sentence itself: the page that
// shows it looks the key up in the user's language. The key is always a
// literal (UserText::Of("wakeOnLan.broadcastNotAddress", {address})), so the
// tables' check finds every key core uses.
//
// A reason (UserText::Reason("reply.notANumber", {field})) is not the whole
// sentence but why a reply could not be read or a server refused: the page
// shows it where the library's words would stand, as the detail behind the
// kind's sentence ("Reading lab failed. The answer could not be understood.
// Details: ...").
struct UserText {
    QString Key;
    QVariantList Arguments;
    bool IsReason = false;

    template<std::size_t N>
    static UserText Of(const char (&key)[N], QVariantList arguments = {})
    {
        return {QString::fromLatin1(key, static_cast<qsizetype>(N - 1)), std::move(arguments)};
    }

    template<std::size_t N>
    static UserText Reason(const char (&key)[N], QVariantList arguments = {})
    {
        return {QString::fromLatin1(key, static_cast<qsizetype>(N - 1)), std::move(arguments), true};
    }

    // The key and the arguments, for a log line and an error's message:
    // "wakeOnLan.broadcastNotAddress(10.0.0.x)".
    QString ForLog() const
    {
        QStringList parts;
        for (const QVariant& argument : Arguments) {
            parts.append(argument.toString());
        }
        return parts.isEmpty() ? Key : Key + u'(' + parts.join(QStringLiteral(", ")) + u')';
    }

    bool operator==(const UserText&) const = default;
};

} // namespace Tollgard::Core

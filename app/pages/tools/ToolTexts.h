#pragma once

#include <QString>

#include <optional>

namespace Tollgard::App::Pages {

// The fixed, untranslated pieces the tool pages put into result lines.
struct ToolTexts {
    // Stands in for a value or a message that is missing.
    static QString Missing() { return QStringLiteral("—"); }
    // Between the fields of a result line.
    static QString Separator() { return QStringLiteral("  "); }
    // After a round-trip or connect time, as on the dashboard.
    static QString Milliseconds() { return QStringLiteral(" ms"); }
    // Before a ping's number.
    static QString RowPrefix() { return QStringLiteral("#"); }
    // A trimmed host, or empty when only white space was typed.
    static QString Host(const QString& typed) { return typed.trimmed(); }
    // A typed TCP or UDP port: decimal digits with white space around them
    // and an optional sign, 1 to 65535; nothing otherwise.
    static std::optional<int> Port(const QString& typed)
    {
        bool ok = false;
        const int port = typed.trimmed().toInt(&ok, 10);
        if (!ok || port < 1 || port > 65535) {
            return std::nullopt;
        }
        return port;
    }
};

} // namespace Tollgard::App::Pages

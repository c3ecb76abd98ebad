#pragma once

#include "core/common/Errors.h"
#include "core/ssh/SshUrlParser.h"

#include <QHostAddress>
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

    // Why a typed host (with an optional port) cannot be reached.
    enum class HostProblem { None, Missing, BadHost, BadPort };
    struct HostReading {
        Core::Ssh::HostPort Target;
        HostProblem Problem = HostProblem::None;
    };

    // A typed "host", "host:port", "[v6-address]", "[v6-address]:port" or
    // bare IPv6 address, read the one way the address fields read it. A
    // colon that neither a port nor an IPv6 address explains ("h:abc",
    // "h:") is a bad port; white space or a control character inside the
    // host, or brackets around anything but an IPv6 address, a bad host.
    static HostReading HostAndPort(const QString& typed, int defaultPort)
    {
        const QString trimmed = typed.trimmed();
        if (trimmed.isEmpty()) {
            return {{}, HostProblem::Missing};
        }
        const bool bracketed = trimmed.startsWith(QLatin1Char('['));
        Core::Ssh::HostPort target;
        try {
            target = Core::Ssh::SshUrlParser::ParseHostPort(trimmed, defaultPort);
        } catch (const Core::FormatError&) {
            return {{},
                    bracketed && !trimmed.contains(QLatin1String("]:")) ? HostProblem::BadHost : HostProblem::BadPort};
        }
        if (!IsHostText(target.Host)) {
            return {{}, HostProblem::BadHost};
        }
        const bool ipv6 = QHostAddress(target.Host).protocol() == QAbstractSocket::IPv6Protocol;
        if (bracketed && !ipv6) {
            return {{}, HostProblem::BadHost};
        }
        if (!ipv6 && target.Host.contains(QLatin1Char(':'))) {
            return {{}, target.Host.count(QLatin1Char(':')) >= 2 ? HostProblem::BadHost : HostProblem::BadPort};
        }
        return {target, HostProblem::None};
    }

    // A host name or address as a connection takes it: not empty, and no
    // white space, control character (nothing that would end a line) or
    // stray bracket.
    static bool IsHostText(const QString& host)
    {
        if (host.isEmpty()) {
            return false;
        }
        for (const QChar c : host) {
            if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                c == QLatin1Char('[') || c == QLatin1Char(']')) {
                return false;
            }
        }
        return true;
    }
};

} // namespace Tollgard::App::Pages

#include "core/ssh/SshUrlParser.h"

#include "core/common/Errors.h"
#include "core/ssh/SshTexts.h"

#include <algorithm>
#include <optional>

namespace Tollgard::Core::Ssh {

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A port as users write it: white space around it and a sign are allowed.
// Gives nothing when the text is not a number at all; a number outside the
// port range is an error rather than part of the host.
std::optional<std::int32_t> ParsePort(QStringView text, const QString& input)
{
    QStringView digits = text.trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        return std::nullopt;
    }
    while (digits.size() > 1 && digits.front() == u'0') {
        digits = digits.mid(1);
    }
    const int value = digits.size() <= 5 ? digits.toInt() : 0;
    if (negative || value < 1 || value > 65535) {
        throw FormatError(FailureKind::InvalidInput, UserText::Of("address.portOutOfRange", {input}));
    }
    return value;
}

HostPort ParseBracketed(QStringView rest, std::int32_t defaultPort, const QString& input)
{
    const auto close = rest.indexOf(u']');
    if (close < 0) {
        throw FormatError(FailureKind::InvalidInput, UserText::Of("address.noClosingBracket", {input}));
    }
    const auto host = rest.mid(1, close - 1).toString();
    const auto after = rest.mid(close + 1);
    if (after.isEmpty()) {
        return {host, defaultPort};
    }
    if (after.front() == u':') {
        if (auto port = ParsePort(after.mid(1), input)) {
            return {host, *port};
        }
    }
    throw FormatError(FailureKind::InvalidInput, UserText::Of("address.noPortAfterBracket", {input}));
}

} // namespace

HostPort SshUrlParser::ParseHostPort(const QString& text, std::int32_t defaultPort)
{
    QStringView rest = QStringView(text).trimmed();
    if (const auto scheme = rest.indexOf(u"://"); scheme >= 0) {
        rest = rest.mid(scheme + 3);
    }
    while (rest.endsWith(u'/')) {
        rest.chop(1);
    }
    if (rest.startsWith(u'[')) {
        return ParseBracketed(rest, defaultPort, text);
    }
    if (rest.count(u':') >= 2) {
        return {rest.toString(), defaultPort};
    }
    // A colon at the very start leaves no host to split off.
    if (const auto colon = rest.lastIndexOf(u':'); colon > 0) {
        if (auto port = ParsePort(rest.mid(colon + 1), text)) {
            return {rest.left(colon).toString(), *port};
        }
    }
    return {rest.toString(), defaultPort};
}

QString SshUrlParser::FormatHostPort(const QString& host, std::int32_t port)
{
    const bool ipv6 = host.contains(u':');
    return (ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

} // namespace Tollgard::Core::Ssh

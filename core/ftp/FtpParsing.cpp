#include "core/ftp/FtpParsing.h"

#include "core/common/InvariantNumbers.h"

#include <QRegularExpression>

namespace Tollgard::Core::Ftp {

FailureKind KindOfFtpReply(int code)
{
    switch (code) {
    case 421:
    case 425:
    case 426:
        return FailureKind::ConnectionLost;
    case 452:
    case 552:
        return FailureKind::DiskFull;
    case 530:
    case 532:
        return FailureKind::LoginRefused;
    case 553:
        return FailureKind::AccessDenied;
    default:
        return FailureKind::HostError;
    }
}

namespace {

bool IsDotName(const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

bool IsThreeDigits(QStringView text)
{
    return text.size() == 3 && std::all_of(text.begin(), text.end(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

std::optional<FtpReply> FtpReplyAssembler::AddLine(const QString& line)
{
    m_lastLine = line;
    if (++m_lines > MaxLines) {
        throw FtpProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server's reply has more than %1 lines.").arg(MaxLines),
                                   UserText::Reason("ftp.replyTooManyLines", {QString::number(MaxLines)}));
    }
    if (line.size() < 4) {
        return std::nullopt;
    }
    if (m_code.isEmpty()) {
        // Checked at once rather than at the reply's end: a first line that
        // is not a reply code means we are not speaking to an FTP server,
        // and waiting for an end line that may never come gains nothing.
        if (!IsThreeDigits(QStringView(line).left(3))) {
            throw FtpProtocolException(FailureKind::ProtocolError,
                                       QStringLiteral("The server sent a reply without a numeric code: ") + line,
                                       UserText::Reason("ftp.replyWithoutCode", {line}));
        }
        m_code = line.left(3);
    }
    if (line.startsWith(m_code) && line.at(3) == QLatin1Char(' ')) {
        return FtpReply{m_code.toInt(), line};
    }
    return std::nullopt;
}

FtpPassiveEndpoint ParsePasvResponse(const QString& line)
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch()) {
        throw FtpProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server's passive-mode reply cannot be read: ") + line,
                                   UserText::Reason("ftp.passiveUnreadable", {line}));
    }
    int numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        const std::optional<int32_t> value = InvariantNumbers::ParseInt32(match.capturedView(i + 1));
        if (!value || *value > 255) {
            throw FtpProtocolException(FailureKind::ProtocolError,
                                       QStringLiteral("The server's passive-mode reply names a number out of range: ") +
                                           line,
                                       UserText::Reason("ftp.passiveOutOfRange", {line}));
        }
        numbers[i] = *value;
    }
    const int port = numbers[4] * 256 + numbers[5];
    if (port == 0) {
        throw FtpProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server's passive-mode reply names port 0: ") + line,
                                   UserText::Reason("ftp.passivePortZero", {line}));
    }
    return FtpPassiveEndpoint{
        QStringLiteral("%1.%2.%3.%4").arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4)),
        port};
}

std::optional<int64_t> ParseSizeReply(const FtpReply& reply)
{
    if (reply.Code != 213 || reply.Line.size() < 5) {
        return std::nullopt;
    }
    return InvariantNumbers::ParseInt64(QStringView(reply.Line).mid(4));
}

QList<FtpDirectoryEntry> ParseMlsdLines(const QStringList& lines)
{
    QList<FtpDirectoryEntry> entries;
    for (const QString& line : lines) {
        const qsizetype lastSemicolon = line.lastIndexOf(QLatin1Char(';'));
        if (lastSemicolon < 0) {
            continue;
        }
        QStringView rest = QStringView(line).mid(lastSemicolon + 1);
        while (!rest.isEmpty() && rest.front().isSpace()) {
            rest = rest.mid(1);
        }
        const QString name = rest.toString();
        if (IsDotName(name)) {
            continue;
        }
        QString type;
        std::optional<int64_t> size;
        const QStringView facts = QStringView(line).left(lastSemicolon);
        for (QStringView fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(QLatin1Char('='));
            if (equals < 0) {
                continue;
            }
            const QString factName = fact.left(equals).trimmed().toString().toLower();
            const QStringView value = fact.mid(equals + 1).trimmed();
            if (factName == QLatin1String("type")) {
                type = value.toString().toLower();
            } else if (factName == QLatin1String("size")) {
                if (const auto parsed = InvariantNumbers::ParseInt64(value)) {
                    size = parsed;
                }
            }
        }
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir")) {
            continue;
        }
        entries.append(FtpDirectoryEntry{name, type == QLatin1String("dir"), size});
    }
    return entries;
}

QList<FtpDirectoryEntry> ParseUnixListLines(const QStringList& lines)
{
    QList<FtpDirectoryEntry> entries;
    for (const QString& line : lines) {
        QList<QStringView> fields;
        qsizetype at = 0;
        const qsizetype length = line.size();
        while (fields.size() < 9) {
            while (at < length && line.at(at) == QLatin1Char(' ')) {
                ++at;
            }
            if (at >= length) {
                break;
            }
            if (fields.size() == 8) {
                fields.append(QStringView(line).mid(at));
                break;
            }
            const qsizetype start = at;
            while (at < length && line.at(at) != QLatin1Char(' ')) {
                ++at;
            }
            fields.append(QStringView(line).mid(start, at - start));
        }
        if (fields.size() < 9) {
            continue;
        }
        const QString name = fields[8].toString();
        if (IsDotName(name)) {
            continue;
        }
        const bool isDirectory = fields[0].front() == QLatin1Char('d');
        std::optional<int64_t> size;
        if (!isDirectory) {
            size = InvariantNumbers::ParseInt64(fields[4]);
        }
        entries.append(FtpDirectoryEntry{name, isDirectory, size});
    }
    return entries;
}

bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(u'\0'));
}

} // namespace Tollgard::Core::Ftp

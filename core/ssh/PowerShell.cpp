#include "core/ssh/PowerShell.h"

#include <QByteArray>

namespace Tollgard::Core::Ssh::PowerShell {

namespace {

constexpr QLatin1StringView Prefix{"powershell -NoProfile -NonInteractive -EncodedCommand "};

bool IsSingleQuote(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\'' || (u >= 0x2018 && u <= 0x201B);
}

} // namespace

QString EscapeSingleQuoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        out.append(c);
        if (IsSingleQuote(c)) {
            // Doubling keeps the character the user gave; PowerShell reads any
            // two adjacent quote characters of this family as one literal quote.
            out.append(c);
        }
    }
    return out;
}

QString QuoteLiteral(const QString& text)
{
    return QLatin1Char('\'') + EscapeSingleQuoted(text) + QLatin1Char('\'');
}

QString EncodedCommand(const QString& script)
{
    QByteArray utf16le;
    utf16le.reserve(script.size() * 2);
    for (const QChar c : script) {
        const char16_t u = c.unicode();
        utf16le.append(static_cast<char>(u & 0xFF));
        utf16le.append(static_cast<char>(u >> 8));
    }
    return Prefix + QString::fromLatin1(utf16le.toBase64());
}

std::optional<QString> DecodeEncodedCommand(const QString& commandLine)
{
    if (!commandLine.startsWith(Prefix)) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(commandLine.mid(Prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() % 2 != 0) {
        return std::nullopt;
    }
    QString script;
    script.reserve(decoded.decoded.size() / 2);
    for (qsizetype i = 0; i < decoded.decoded.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(decoded.decoded[i]);
        const auto hi = static_cast<unsigned char>(decoded.decoded[i + 1]);
        script.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return script;
}

QString Utf8Script(const QString& body)
{
    return QLatin1StringView(QuietPreamble) + QLatin1StringView(Utf8WriterFunction) + body;
}

} // namespace Tollgard::Core::Ssh::PowerShell

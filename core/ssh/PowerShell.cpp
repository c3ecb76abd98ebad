#include "core/ssh/PowerShell.h"

#include <QByteArray>
#include <QXmlStreamReader>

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

QString QuoteLiteral(const QString& text) { return QLatin1Char('\'') + EscapeSingleQuoted(text) + QLatin1Char('\''); }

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

QString StoppingScript(const QString& body)
{
    return Utf8Script(QStringLiteral("$ErrorActionPreference='Stop';try{") + body +
                      QStringLiteral("}catch{E $_.Exception.Message;exit 1}"));
}

QString NativeToolsScript(const QStringList& invocations)
{
    // 2>&1 makes each standard-error line an error record; "$_" is its text.
    // A tool that cannot be started raises instead, and leaves the status at
    // the 1 set before it rather than at an old or empty one.
    QString body = QStringLiteral("$t=@();");
    for (const QString& invocation : invocations) {
        body += QStringLiteral("$LASTEXITCODE=1;$t+=@(@(try{") + invocation +
                QStringLiteral(" 2>&1}catch{$_})|%{\"$_\"});");
    }
    body += QStringLiteral("$c=$LASTEXITCODE;$s=$t -join [char]10;if($c -eq 0){W $s}elseif($s){E $s};exit $c");
    return Utf8Script(body);
}

namespace {

constexpr QLatin1StringView ClixmlMarker{"#< CLIXML"};

// CLIXML writes characters that XML cannot carry as _xHHHH_ (and a literal
// "_x" as _x005F_x).
QString UnescapeClixml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The error records of one or more CLIXML documents, joined.
QString ClixmlErrors(const QString& text)
{
    QString errors;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(QLatin1StringView("<Objs"), from);
        if (start < 0) {
            break;
        }
        const qsizetype end = text.indexOf(QLatin1StringView("</Objs>"), start);
        const qsizetype stop = end < 0 ? text.size() : end + 7;
        QXmlStreamReader xml(text.mid(start, stop - start));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"S" &&
                xml.attributes().value(QLatin1StringView("S")) == u"Error") {
                errors += UnescapeClixml(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        from = stop;
    }
    return errors;
}

} // namespace

QString ErrorText(QByteArrayView standardError)
{
    const QString text = QString::fromUtf8(standardError);
    const qsizetype marker = text.indexOf(ClixmlMarker);
    if (marker < 0) {
        return text.trimmed();
    }
    // Whatever came before the marker was plain text and stays.
    QString plain = text.first(marker).trimmed();
    const QString errors = ClixmlErrors(text.sliced(marker + ClixmlMarker.size()));
    QString joined = plain.isEmpty() ? errors : plain + u'\n' + errors;
    joined.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    return joined.trimmed();
}

} // namespace Tollgard::Core::Ssh::PowerShell

#include "core/rdp/Der.h"

#include "core/rdp/RdpTexts.h"

#include <QStringDecoder>

namespace Tollgard::Core::Rdp {

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw DerContentError(FailureKind::ProtocolError, RdpTexts::DerMalformed(QLatin1String(what)),
                          UserText::Reason("rdp.reply.derMalformed"));
}

} // namespace

DerReader::DerReader(QByteArray data) : m_data(std::move(data)), m_position(0), m_end(m_data.size()) {}

DerReader::DerReader(QByteArray data, qsizetype begin, qsizetype end)
    : m_data(std::move(data)), m_position(begin), m_end(end)
{
}

std::optional<quint8> DerReader::PeekTag() const
{
    if (!HasData()) {
        return std::nullopt;
    }
    return static_cast<quint8>(m_data[m_position]);
}

DerReader::Header DerReader::ReadHeader() const
{
    qsizetype at = m_position;
    if (m_end - at < 2) {
        Fail("truncated element header");
    }
    const auto tag = static_cast<quint8>(m_data[at++]);
    if ((tag & 0x1F) == 0x1F) {
        Fail("multi-octet identifier");
    }
    const auto first = static_cast<quint8>(m_data[at++]);
    qsizetype length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        const int count = first & 0x7F;
        if (count == 0) {
            Fail("indefinite length");
        }
        if (count > 4) {
            Fail("length field too long");
        }
        if (m_end - at < count) {
            Fail("truncated length");
        }
        if (static_cast<quint8>(m_data[at]) == 0) {
            Fail("non-minimal length");
        }
        quint64 value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 8) | static_cast<quint8>(m_data[at++]);
        }
        if (value < 0x80) {
            Fail("non-minimal length");
        }
        if (value > static_cast<quint64>(m_end - at)) {
            Fail("length beyond the data");
        }
        length = static_cast<qsizetype>(value);
    }
    if (length > m_end - at) {
        Fail("length beyond the data");
    }
    return {tag, at, length};
}

DerReader DerReader::ReadSequence(quint8 tag)
{
    const Header header = ReadHeader();
    if (header.Tag != tag) {
        Fail("unexpected tag");
    }
    m_position = header.ContentStart + header.ContentLength;
    return DerReader(m_data, header.ContentStart, m_position);
}

QByteArray DerReader::ReadPrimitive(quint8 tag)
{
    const Header header = ReadHeader();
    if (header.Tag != tag) {
        Fail("unexpected tag");
    }
    m_position = header.ContentStart + header.ContentLength;
    return m_data.mid(header.ContentStart, header.ContentLength);
}

int32_t DerReader::ReadInteger(quint8 tag)
{
    const QByteArray bytes = ReadPrimitive(tag);
    if (bytes.isEmpty()) {
        Fail("empty integer");
    }
    if (bytes.size() > 1) {
        const auto b0 = static_cast<quint8>(bytes[0]);
        const auto b1 = static_cast<quint8>(bytes[1]);
        if ((b0 == 0x00 && b1 < 0x80) || (b0 == 0xFF && b1 >= 0x80)) {
            Fail("non-minimal integer");
        }
    }
    if (bytes.size() > 4) {
        Fail("integer out of the 32-bit range");
    }
    int64_t value = static_cast<int8_t>(bytes[0]);
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        value = value * 256 + static_cast<quint8>(bytes[i]);
    }
    return static_cast<int32_t>(value);
}

QByteArray DerReader::ReadOctetString(quint8 tag) { return ReadPrimitive(tag); }

QString DerReader::ReadUtf8String(quint8 tag)
{
    const QByteArray bytes = ReadPrimitive(tag);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        Fail("invalid UTF-8");
    }
    return text;
}

int32_t DerReader::ReadExplicitInteger(int contextTag)
{
    DerReader inner = ReadSequence(DerTag::Context(contextTag));
    const int32_t value = inner.ReadInteger();
    inner.ThrowIfNotEmpty();
    return value;
}

QByteArray DerReader::ReadExplicitOctetString(int contextTag)
{
    DerReader inner = ReadSequence(DerTag::Context(contextTag));
    QByteArray value = inner.ReadOctetString();
    inner.ThrowIfNotEmpty();
    return value;
}

QString DerReader::ReadExplicitUtf8String(int contextTag)
{
    DerReader inner = ReadSequence(DerTag::Context(contextTag));
    QString value = inner.ReadUtf8String();
    inner.ThrowIfNotEmpty();
    return value;
}

QByteArray DerReader::ReadEncodedValue()
{
    const Header header = ReadHeader();
    const qsizetype start = m_position;
    m_position = header.ContentStart + header.ContentLength;
    return m_data.mid(start, m_position - start);
}

void DerReader::ThrowIfNotEmpty() const
{
    if (HasData()) {
        Fail("unexpected trailing content");
    }
}

DerWriter::DerWriter() { m_open.append({0, QByteArray()}); }

QByteArray DerWriter::Element(quint8 tag, const QByteArray& contents)
{
    QByteArray out;
    out.append(static_cast<char>(tag));
    const qsizetype length = contents.size();
    if (length < 0x80) {
        out.append(static_cast<char>(length));
    } else {
        QByteArray bytes;
        for (quint64 rest = static_cast<quint64>(length); rest != 0; rest >>= 8) {
            bytes.prepend(static_cast<char>(rest & 0xFF));
        }
        out.append(static_cast<char>(0x80 | bytes.size()));
        out.append(bytes);
    }
    out.append(contents);
    return out;
}

void DerWriter::PushSequence(quint8 tag) { m_open.append({tag, QByteArray()}); }

void DerWriter::PopSequence()
{
    if (m_open.size() < 2) {
        // A caller's fault, never shown: the writers pop what they push.
        throw InvalidOperationError(FailureKind::Failed, QStringLiteral("No DER element is open."));
    }
    const auto [tag, contents] = m_open.takeLast();
    m_open.last().second.append(Element(tag, contents));
}

void DerWriter::WriteInteger(int64_t value, quint8 tag)
{
    QByteArray bytes;
    // Two's complement, shortest form: drop leading octets that only repeat
    // the sign.
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
    while (bytes.size() > 1) {
        const auto b0 = static_cast<quint8>(bytes[0]);
        const auto b1 = static_cast<quint8>(bytes[1]);
        if ((b0 == 0x00 && b1 < 0x80) || (b0 == 0xFF && b1 >= 0x80)) {
            bytes.remove(0, 1);
        } else {
            break;
        }
    }
    m_open.last().second.append(Element(tag, bytes));
}

void DerWriter::WriteOctetString(const QByteArray& value, quint8 tag)
{
    m_open.last().second.append(Element(tag, value));
}

void DerWriter::WriteUtf8String(const QString& value, quint8 tag)
{
    m_open.last().second.append(Element(tag, value.toUtf8()));
}

void DerWriter::WriteExplicitInteger(int contextTag, int64_t value)
{
    PushSequence(DerTag::Context(contextTag));
    WriteInteger(value);
    PopSequence();
}

void DerWriter::WriteExplicitOctetString(int contextTag, const QByteArray& value)
{
    PushSequence(DerTag::Context(contextTag));
    WriteOctetString(value);
    PopSequence();
}

void DerWriter::WriteExplicitUtf8String(int contextTag, const QString& value)
{
    PushSequence(DerTag::Context(contextTag));
    WriteUtf8String(value);
    PopSequence();
}

QByteArray DerWriter::Encode() const
{
    if (m_open.size() != 1) {
        // A caller's fault, never shown (as above).
        throw InvalidOperationError(FailureKind::Failed, QStringLiteral("A DER element is still open."));
    }
    return m_open.first().second;
}

} // namespace Tollgard::Core::Rdp

#pragma once

#include "core/common/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Rdp {

// Input that breaks the DER rules: truncated, indefinite or non-minimal
// lengths, an unexpected tag, trailing content where none may be, an integer
// that does not fit.
class DerContentError : public Error {
public:
    using Error::Error;
};

// Identifier octets the RDP messages use: the universal ones, and the
// constructed context-specific [n] wrappers of explicitly tagged fields.
namespace DerTag {
constexpr quint8 Integer = 0x02;
constexpr quint8 OctetString = 0x04;
constexpr quint8 Utf8String = 0x0C;
constexpr quint8 Sequence = 0x30;
constexpr quint8 Context(int n) { return static_cast<quint8>(0xA0 + n); }
} // namespace DerTag

// A strict reader of the few DER forms the RDP start-up exchanges: one-octet
// identifiers, definite minimal lengths. Every element is checked against what
// remains of its parent before anything is copied, so a length never makes it
// allocate more than the input holds.
class DerReader {
public:
    explicit DerReader(QByteArray data);

    bool HasData() const { return m_position < m_end; }
    // The identifier of the next element; none at the end.
    std::optional<quint8> PeekTag() const;

    // Enters a constructed element with this identifier; the returned reader
    // sees only its contents.
    DerReader ReadSequence(quint8 tag = DerTag::Sequence);
    // INTEGER that must fit 32 signed bits.
    int32_t ReadInteger(quint8 tag = DerTag::Integer);
    QByteArray ReadOctetString(quint8 tag = DerTag::OctetString);
    // UTF8String holding valid UTF-8.
    QString ReadUtf8String(quint8 tag = DerTag::Utf8String);
    // An explicitly tagged field: the constructed [n] wrapper holding exactly
    // one element of the universal type.
    int32_t ReadExplicitInteger(int contextTag);
    QByteArray ReadExplicitOctetString(int contextTag);
    QString ReadExplicitUtf8String(int contextTag);
    // The next element whole (identifier, length and contents), unexamined.
    QByteArray ReadEncodedValue();
    // Raises DerContentError when anything is left.
    void ThrowIfNotEmpty() const;

private:
    DerReader(QByteArray data, qsizetype begin, qsizetype end);
    struct Header {
        quint8 Tag;
        qsizetype ContentStart;
        qsizetype ContentLength;
    };
    Header ReadHeader() const;
    QByteArray ReadPrimitive(quint8 tag);

    QByteArray m_data;
    qsizetype m_position;
    qsizetype m_end;
};

// Builds DER bottom-up: open a constructed element, write into it, close it.
class DerWriter {
public:
    DerWriter();

    void PushSequence(quint8 tag = DerTag::Sequence);
    void PopSequence();
    void WriteInteger(int64_t value, quint8 tag = DerTag::Integer);
    void WriteOctetString(const QByteArray& value, quint8 tag = DerTag::OctetString);
    void WriteUtf8String(const QString& value, quint8 tag = DerTag::Utf8String);
    // An explicitly tagged field: [n] wrapping one element of the universal type.
    void WriteExplicitInteger(int contextTag, int64_t value);
    void WriteExplicitOctetString(int contextTag, const QByteArray& value);
    void WriteExplicitUtf8String(int contextTag, const QString& value);
    // Raises InvalidOperationError while an element is still open.
    QByteArray Encode() const;

    // The identifier, the DER length and the contents.
    static QByteArray Element(quint8 tag, const QByteArray& contents);

private:
    QList<std::pair<quint8, QByteArray>> m_open;
};

} // namespace Tollgard::Core::Rdp

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

namespace Tollgard::Core::Crypto {

// Overwrites the bytes of a buffer this code owns alone, then empties it. A
// buffer that is still shared with another QByteArray is only released: its
// other holder still needs the bytes, and writing through data() would merely
// wipe a fresh copy.
void Wipe(QByteArray& bytes) noexcept;

// Bytes that hold a secret (a derived key, a private-key seed, a private-key
// text). They are overwritten when the object dies or is assigned over, and
// cannot be copied, so no unwiped duplicate is left behind by accident.
class SecretBytes {
public:
    SecretBytes() = default;
    // Takes the buffer over; the caller's array is left empty.
    explicit SecretBytes(QByteArray&& bytes) noexcept : m_bytes(std::move(bytes)) { bytes = QByteArray(); }
    // A zero-filled buffer of the given size whose storage is never reallocated.
    static SecretBytes Zeroed(qsizetype size);

    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)) { other.m_bytes = QByteArray(); }
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes() { Wipe(m_bytes); }

    qsizetype size() const noexcept { return m_bytes.size(); }
    bool isEmpty() const noexcept { return m_bytes.isEmpty(); }
    const char* constData() const noexcept { return m_bytes.constData(); }
    const unsigned char* bytes() const noexcept { return reinterpret_cast<const unsigned char*>(m_bytes.constData()); }
    unsigned char* mutableBytes() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    QByteArrayView view() const noexcept { return m_bytes; }

    // A plain copy for a caller that keeps the secret in a record of its own
    // (a stored key pair); that caller is responsible for it from then on.
    QByteArray ToByteArray() const { return QByteArray(m_bytes.constData(), m_bytes.size()); }

    // Content comparison in constant time for equal lengths.
    bool Equals(QByteArrayView other) const noexcept;

private:
    QByteArray m_bytes;
};

} // namespace Tollgard::Core::Crypto

#pragma once

#include <QByteArray>

namespace Tollgard::Core::Crypto {

// Bytes from the cryptography library's secure random generator; raises
// CryptographicError when the generator cannot deliver.
QByteArray RandomBytes(qsizetype count);
void FillRandom(unsigned char* out, qsizetype count);

} // namespace Tollgard::Core::Crypto

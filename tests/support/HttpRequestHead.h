#pragma once

#include <QByteArray>
#include <QMap>

#include <optional>

namespace Tollgard::Tests {

// The request line and headers of one HTTP/1.1 request, as the test servers
// read them. Header names are lower-cased.
struct HttpRequestHead {
    QByteArray Method;
    QByteArray Target;
    QMap<QByteArray, QByteArray> Headers;
    // Bytes of the buffer taken by the head, blank line included.
    qsizetype Size = 0;
};

// Reads the head at the start of the buffer, or nothing while it is incomplete.
std::optional<HttpRequestHead> ReadHttpRequestHead(const QByteArray& buffer);

} // namespace Tollgard::Tests

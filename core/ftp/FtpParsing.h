#pragma once

#include "core/ftp/FtpTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Ftp {

// Pure readers of what an FTP server sends. None of them does I/O; the
// reply and PASV readers raise FtpProtocolException for malformed input, the
// listing readers skip lines they cannot use.

// The kind of a refusal by its reply code (RFC 959, RFC 3659): the server
// closing the session or the data connection is a lost connection, 452 and
// 552 a full disk, 530 and 532 a refused login, 553 a name the account may
// not write; any other is the server's own error, its line the detail.
FailureKind KindOfFtpReply(int code);

// Collects the lines of one reply (RFC 959 single- and multi-line forms).
// A line shorter than four characters neither starts nor ends a reply; the
// first longer line sets the code; the reply ends at the first line that
// starts with that code and a space.
class FtpReplyAssembler {
public:
    // Bounds what one reply may hold, so a server cannot grow it without end.
    static constexpr int MaxLines = 1000;

    // The complete reply when this line ends it. Raises FtpProtocolException
    // when the first line's code is not three digits, or the reply has too
    // many lines.
    std::optional<FtpReply> AddLine(const QString& line);

    // The last line added (empty before the first).
    const QString& LastLine() const { return m_lastLine; }

private:
    QString m_code;
    QString m_lastLine;
    int m_lines = 0;
};

// Address and port of a 227 reply. The port is p1 * 256 + p2, each read as
// decimal; numbers above 255 raise FtpProtocolException, as does a line
// without the six-number list.
struct FtpPassiveEndpoint {
    QString Address;
    int Port = 0;

    bool operator==(const FtpPassiveEndpoint&) const = default;
};
FtpPassiveEndpoint ParsePasvResponse(const QString& line);

// The size of a 213 reply to SIZE; nothing for any other reply or text.
std::optional<int64_t> ParseSizeReply(const FtpReply& reply);

// MLSD lines (RFC 3659 facts, then the name after the last semicolon).
// Skips the listed directory itself and its parent, "." and "..".
QList<FtpDirectoryEntry> ParseMlsdLines(const QStringList& lines);

// Unix `ls -l` lines read by column position: permissions first, size fifth,
// name ninth (the rest of the line). Skips short lines, "." and "..".
QList<FtpDirectoryEntry> ParseUnixListLines(const QStringList& lines);

// True when the text could end a command line early or smuggle in a second
// one (CR, LF or NUL anywhere in it).
bool HasLineBreakOrNul(const QString& text);

} // namespace Tollgard::Core::Ftp

#pragma once

#include <QString>

#include <optional>

// Building PowerShell commands for Windows hosts reached over SSH.
//
// Two shells stand between us and a script: the SSH server's default shell
// on Windows is cmd.exe, which acts on & | < > ^ % and ", and PowerShell
// itself, which ends a single-quoted string not only at the ASCII quote but
// also at the typographic quotes U+2018 to U+201B. So every script travels
// Base64-encoded (nothing cmd.exe can act on), and every text that came from
// outside is put into it as a single-quoted literal with all four quote
// characters doubled.
namespace Tollgard::Core::Ssh::PowerShell {

// The text with every single-quote character that PowerShell treats as a
// string delimiter (', U+2018, U+2019, U+201A, U+201B) doubled, so it can
// stand between single quotes as one literal. Nothing else changes.
QString EscapeSingleQuoted(const QString& text);

// The text as a complete single-quoted literal: 'text' with quotes doubled.
QString QuoteLiteral(const QString& text);

// The command line that runs the script on a Windows host:
// powershell -NoProfile -NonInteractive -EncodedCommand <Base64 of UTF-16LE>.
QString EncodedCommand(const QString& script);

// The script inside a command line made by EncodedCommand, or nothing when
// the line is not one (for fakes and diagnostics).
std::optional<QString> DecodeEncodedCommand(const QString& commandLine);

// cmd.exe refuses command lines longer than this; every fixed script must
// stay well below it once encoded.
inline constexpr int MaxCommandLineLength = 8191;

// A script fragment defining Out-Utf8 (alias W): writes its argument to
// standard output as UTF-8 bytes. PowerShell otherwise writes through the
// console code page, which turns names outside it into question marks.
inline constexpr const char* Utf8WriterFunction =
    "function W($t){$b=[Text.Encoding]::UTF8.GetBytes([string]$t);"
    "$o=[Console]::OpenStandardOutput();$o.Write($b,0,$b.Length);$o.Flush()};";

// A script fragment that keeps progress records (sent as CLIXML on standard
// error) out of the output, so error text stays readable.
inline constexpr const char* QuietPreamble = "$ProgressPreference='SilentlyContinue';";

// The script body with the quiet preamble and the UTF-8 writer W before it.
QString Utf8Script(const QString& body);

} // namespace Tollgard::Core::Ssh::PowerShell

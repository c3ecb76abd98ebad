#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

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

// A script fragment defining W and E: each writes its argument as UTF-8
// bytes, W to standard output and E (with a line break) to standard error.
// PowerShell otherwise writes through the console's OEM code page, which
// garbles every letter outside it ("Büro", a German error text).
inline constexpr const char* Utf8WriterFunction =
    "function O($s,$t){$b=[Text.Encoding]::UTF8.GetBytes([string]$t);$s.Write($b,0,$b.Length);$s.Flush()};"
    "function W($t){O ([Console]::OpenStandardOutput()) $t};function E($t){O ([Console]::OpenStandardError()) \"$t`n\"};";

// A script fragment that keeps progress records (sent as CLIXML on standard
// error) out of the output, so error text stays readable.
inline constexpr const char* QuietPreamble = "$ProgressPreference='SilentlyContinue';";

// The script body with the quiet preamble and the UTF-8 writers W and E before it.
QString Utf8Script(const QString& body);

// Utf8Script of a body that stops at its first error, which leaves as one
// UTF-8 line on standard error with exit status 1.
QString StoppingScript(const QString& body);

// Runs native tools (taskkill, shutdown, appcmd: given as PowerShell
// invocations, outside text already quoted) one after the other and passes
// their text on as UTF-8: PowerShell reads what they print in the console's
// code page, W and E write it back out. What they printed goes to standard
// output when the last one exits with 0, otherwise to standard error; the
// exit status is the last one's (1 when a tool cannot be run at all).
QString NativeToolsScript(const QStringList& invocations);

// The text a PowerShell command left on standard error, for people: UTF-8,
// with the error records of CLIXML ("#< CLIXML" and an <Objs> document,
// which PowerShell writes when its own error stream is redirected) turned
// back into their text. Progress and other records are left out.
QString ErrorText(QByteArrayView standardError);

} // namespace Tollgard::Core::Ssh::PowerShell

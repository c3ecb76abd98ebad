#pragma once

#include <QString>

// Building command lines for the POSIX shell an SSH server runs a command in.
namespace Tollgard::Core::Ssh::PosixShell {

// The text as one single-quoted word: nothing in it (spaces, $, `, \,
// quotes, newlines) is acted on by the shell. Every outside text that goes
// into a command line passes through here.
QString Quote(const QString& text);

} // namespace Tollgard::Core::Ssh::PosixShell

#pragma once

#include <QString>

#include <chrono>

// Building command lines for the POSIX shell an SSH server runs a command in.
namespace Tollgard::Core::Ssh::PosixShell {

// The text as one single-quoted word: nothing in it (spaces, $, `, \,
// quotes, newlines) is acted on by the shell. Every outside text that goes
// into a command line passes through here.
QString Quote(const QString& text);

// The command line as one that ends on the host itself after `bound`: run by
// sh under timeout (TERM to the command's process group, as timeout does)
// where the host has a timeout that takes a plain number of seconds, as it
// is otherwise. A command the client gives up on then does not live on where
// the server passes it no signal (a forced command). The outer line is one
// simple command (exec'd, so a signal that ends the command is still what
// the server reports), which any login shell runs alike.
QString Bounded(const QString& command, std::chrono::seconds bound);

} // namespace Tollgard::Core::Ssh::PosixShell

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// Commands for hosts with a POSIX shell. The account's login shell (bash,
// dash, zsh, fish, tcsh, csh, ksh, busybox ash, whatever the host has) reads
// the command line an SSH server is given, and each reads quotes and
// backslashes its own way. So the command line is one fixed word pair that
// every one of them reads alike, and the script itself reaches `sh` on
// standard input, where it is read as POSIX shell and nothing else.
namespace Tollgard::Core::Ssh::PosixShell {

// The text as one single-quoted word for sh: nothing in it (spaces, $, `,
// \, quotes, newlines) is acted on. Every outside text that goes into a
// script passes through here. It is quoted for sh alone: scripts reach sh
// through Script(), never through a login shell.
QString Quote(const QString& text);

// The command line sent to the server: `sh -s`, the script on its standard
// input.
QString CommandLine();

// What a run looks like to its script: a read (which its caller may give up
// and poll again), the same read again after a copy of it was given up, or
// an action (which runs once, to its end).
enum class RunKind { Read, ReadAgain, Action };

// The script sh reads on standard input: the body, run with its standard
// input closed, and a watchdog beside it that ends the whole run, children
// included, once `bound` has passed (TERM to the run's process group, then
// KILL). The SSH server starts each session in a process group of its own,
// so nothing else is signalled, and no `timeout` on the host is needed.
// A read also holds a lock on the host for its lifetime. Copies of one read
// may run side by side (two pages polling one host), but a read run again
// after its caller gave up a copy (ReadAgain) does not start while that copy
// still runs there (the server passed it no signal): it ends at once with
// EarlierRunExitStatus and EarlierRunMarker on standard error.
QByteArray Script(const QString& body, std::chrono::seconds bound, RunKind kind);

// How a read that did not run because its earlier copy still runs ends.
constexpr int EarlierRunExitStatus = 75;
QByteArray EarlierRunMarker();

} // namespace Tollgard::Core::Ssh::PosixShell

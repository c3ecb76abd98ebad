#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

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

// A text no login can write ahead of a script: fresh random letters for
// each run, which reach the host only inside that run's script.
QByteArray NewRunMark();

// The script sh reads on standard input: the body, run with its standard
// input closed, and a watchdog beside it that ends the whole run, children
// included, once `bound` has passed (TERM to the run's process group, then
// KILL). The SSH server starts each session in a process group of its own,
// so nothing else is signalled, and no `timeout` on the host is needed.
// Its first act is to write the run mark (NewRunMark) as a line on standard
// error: what stands before it there is the login's (sshd's "Could not chdir
// to home directory", a line of the shell's start-up files), what follows
// it the run's own (SplitStandardError).
// A read also holds a lock on the host for its lifetime. Copies of one read
// may run side by side (two pages polling one host), but a read run again
// after its caller gave up a copy (ReadAgain) does not start while that copy
// still runs there (the server passed it no signal): it ends at once with
// EarlierRunExitStatus and EarlierRunMarker as the first line of its own
// standard error (EarlierRunRefused tells it).
QByteArray Script(const QString& body, std::chrono::seconds bound, RunKind kind, const QByteArray& runMark);

// A run's standard error in its two parts: what the login wrote before the
// script began, and what the run wrote itself. Without the run mark the
// script never ran (no sh on the host, a forced command that runs something
// else), and all of it is what stands for the command's words: why it did
// not run.
struct StandardErrorParts {
    QByteArray Login;
    QByteArray Run;
};
StandardErrorParts SplitStandardError(const QByteArray& standardError, const QByteArray& runMark);

// How a read that did not run because its earlier copy still runs ends.
constexpr int EarlierRunExitStatus = 75;
QByteArray EarlierRunMarker();

// Whether a run ended as a read refused because its earlier copy still
// runs: the exit status and the first line of the run's own standard error
// say so, neither of which a login can write.
bool EarlierRunRefused(std::optional<int> exitStatus, const QByteArray& runStandardError);

} // namespace Tollgard::Core::Ssh::PosixShell

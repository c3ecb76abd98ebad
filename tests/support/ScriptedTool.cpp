#include "tests/support/ScriptedTool.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace Tollgard::Tests {

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    file.write(bytes);
}

QString KeyOf(const QString& firstArgument) { return QString::fromLatin1(firstArgument.toUtf8().toHex()); }

} // namespace

ScriptedTool::ScriptedTool(SshdFixture& sshd, const QString& name)
    : m_state(sshd.Directory() + QStringLiteral("/tool-") + name)
{
    // A tool of the same name installed earlier leaves nothing behind.
    QDir(m_state).removeRecursively();
    // The tool runs as the test account, which must be able to record calls.
    for (const char* sub : {"", "/calls", "/answers"}) {
        const QString path = m_state + QLatin1String(sub);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0777);
    }
    // Arguments are written NUL-terminated, so a newline inside one still
    // shows where it ends. Calls that run at once (a page's requests go
    // together) must not take the same number: noclobber makes taking one
    // atomic, and a call that finds its number taken moves on to the next. The key of an answer is the hex of the first
    // argument, which keeps any argument usable as a file name.
    sshd.WriteTool(name, QStringLiteral(R"SH(#!/bin/sh
state='@STATE@'
n=$(ls "$state/calls" | wc -l)
set -C
until printf '%s\0' "$@" 2>/dev/null >"$state/calls/$(printf '%06d' $((n + 1)))"; do
    n=$((n + 1)); [ "$n" -lt 999999 ] || break
done
set +C
key=$(printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n')
[ -f "$state/answers/$key.status" ] || key=default
[ -f "$state/answers/$key.status" ] || { echo "no answer for $1" >&2; exit 127; }
cat "$state/answers/$key.out"
cat "$state/answers/$key.err" >&2
if [ -f "$state/answers/$key.drop" ]; then
@DROP@fi
exit "$(cat "$state/answers/$key.status")"
)SH")
                             .replace(QStringLiteral("@STATE@"), m_state)
                             .replace(QStringLiteral("@DROP@"), SshdFixture::DropConnectionShell()));
}

void ScriptedTool::SetAnswer(const QString& firstArgument, const Answer& answer)
{
    WriteAnswer(KeyOf(firstArgument), answer);
}

void ScriptedTool::SetDefaultAnswer(const Answer& answer) { WriteAnswer(QStringLiteral("default"), answer); }

void ScriptedTool::WriteAnswer(const QString& key, const Answer& answer)
{
    const QString base = m_state + QStringLiteral("/answers/") + key;
    WriteFile(base + QStringLiteral(".out"), answer.StandardOutput);
    WriteFile(base + QStringLiteral(".err"), answer.StandardError);
    WriteFile(base + QStringLiteral(".status"), QByteArray::number(answer.ExitStatus));
    QFile::remove(base + QStringLiteral(".drop"));
    if (answer.DropConnection) {
        WriteFile(base + QStringLiteral(".drop"), {});
    }
}

QList<QStringList> ScriptedTool::Calls() const
{
    QList<QStringList> calls;
    const QDir dir(m_state + QStringLiteral("/calls"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        QStringList arguments;
        const QByteArray bytes = file.readAll();
        qsizetype start = 0;
        for (qsizetype end = bytes.indexOf('\0'); end >= 0; end = bytes.indexOf('\0', start)) {
            arguments << QString::fromUtf8(bytes.mid(start, end - start));
            start = end + 1;
        }
        calls << arguments;
    }
    return calls;
}

QByteArray ScriptedTool::Fixture(const QString& relativePath)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace Tollgard::Tests

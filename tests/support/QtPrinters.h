#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <ostream>

// Lets GoogleTest print Qt values in failure messages instead of raw bytes
// (found by argument-dependent lookup in the global namespace, where Qt's
// types live). Include it in every test file of a test binary that prints
// these types: a file without it makes its own printer for the same type, and
// the linker keeps only one of the two.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    }
    *os << ']';
}

inline void PrintTo(const QUuid& value, std::ostream* os) { *os << value.toString(QUuid::WithoutBraces).toStdString(); }

inline void PrintTo(const QDateTime& value, std::ostream* os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <ostream>

// Readable GoogleTest output for Qt values (found by argument-dependent lookup
// in the global namespace, where Qt's types live). Include it in every test
// file of a test binary that prints these types: a file without it makes its
// own printer for the same type, and the linker keeps only one of the two.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray& value, std::ostream* os)
{
    *os << "QByteArray(" << value.size() << " bytes: " << value.toHex().left(64).toStdString() << ')';
}

inline void PrintTo(const QUuid& value, std::ostream* os)
{
    *os << value.toString(QUuid::WithoutBraces).toStdString();
}

inline void PrintTo(const QDateTime& value, std::ostream* os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

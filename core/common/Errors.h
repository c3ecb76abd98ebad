#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace Tollgard::Core {

// Base of the errors the logic layer raises. The message is kept as a QString
// so user-visible texts keep their exact characters; what() gives UTF-8. The
// kind says why, for the page that turns it into a sentence; the place that
// raises knows it best, so every error is made with one.
class Error : public std::runtime_error {
public:
    Error(FailureKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind)
    {
    }
    // A sentence of the application's own: the page words it from the key;
    // the message is the key and its arguments, for the logs.
    Error(FailureKind kind, UserText statement) : Error(kind, statement.ForLog())
    {
        m_statement = std::move(statement);
    }
    // The message in the library's or the host's words, for the logs, and
    // the same in the application's own (a reason: UserText::Reason) for the
    // page.
    Error(FailureKind kind, const QString& message, UserText statement) : Error(kind, message)
    {
        m_statement = std::move(statement);
    }
    const QString& Message() const noexcept { return m_message; }
    FailureKind Kind() const noexcept { return m_kind; }
    const std::optional<UserText>& Statement() const noexcept { return m_statement; }

private:
    QString m_message;
    FailureKind m_kind;
    std::optional<UserText> m_statement;
};

// A call made in a state that does not allow it (updating a record that is not stored, ...).
class InvalidOperationError : public Error {
public:
    using Error::Error;
};

// An argument outside the values an operation accepts.
class ArgumentError : public Error {
public:
    using Error::Error;
};

// An argument of an enumeration or a number outside its range.
class ArgumentOutOfRangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// Input that does not have the expected form (JSON, Base64, addresses, ...):
// a host's reply that could not be read is a ProtocolError, what the user
// entered is InvalidInput.
class FormatError : public Error {
public:
    using Error::Error;
};

// The sentence what was raised states by key, when it is an Error that
// states one.
inline std::optional<UserText> StatementOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.Statement();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Tollgard::Core

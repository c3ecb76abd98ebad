#pragma once

#include <QString>

#include <exception>

namespace Tollgard::Core {

// One line for an error and the errors nested inside it (std::nested_exception,
// as std::throw_with_nested makes them): "Type: message" for each, outermost
// first.
class ExceptionChainFormatter {
public:
    ExceptionChainFormatter() = delete;

    static QString Describe(std::exception_ptr error);
    static QString Describe(const std::exception& error);
    // One entry's parts: the class's own name (no namespace) and its message.
    static QString TypeName(const std::exception& error);
    static QString Message(const std::exception& error);

    // Joins the entries.
    static constexpr const char* ChainSeparator = " <- ";
    // Between an entry's type and its message.
    static constexpr const char* TypeSeparator = ": ";
};

} // namespace Tollgard::Core

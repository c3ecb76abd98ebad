#include "core/common/ExceptionChainFormatter.h"

#include "core/common/Errors.h"

#include <QStringList>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Tollgard::Core {
namespace {

std::string Demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The class's own name: std::throw_with_nested's wrapper unwrapped, no
// namespace, no template arguments.
QString ShortTypeName(const std::type_info& type)
{
    std::string name = Demangled(type);
    for (const std::string wrapper : {"std::_Nested_exception<", "std::__nested<", "std::__1::__nested<"}) {
        if (name.rfind(wrapper, 0) == 0 && name.back() == '>') {
            name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
        }
    }
    if (const auto bracket = name.find('<'); bracket != std::string::npos) {
        name.erase(bracket);
    }
    if (const auto colon = name.rfind("::"); colon != std::string::npos) {
        name.erase(0, colon + 2);
    }
    return QString::fromStdString(name);
}

QString MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->Message();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

QString ExceptionChainFormatter::TypeName(const std::exception& error) { return ShortTypeName(typeid(error)); }

QString ExceptionChainFormatter::Message(const std::exception& error) { return MessageOf(error); }

QString ExceptionChainFormatter::Describe(std::exception_ptr error)
{
    if (!error) {
        return QString();
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return Describe(caught);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString ExceptionChainFormatter::Describe(const std::exception& error)
{
    QStringList entries{ShortTypeName(typeid(error)) + QLatin1String(TypeSeparator) + MessageOf(error)};
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error); nested && nested->nested_ptr()) {
        entries.append(Describe(nested->nested_ptr()));
    }
    return entries.join(QLatin1String(ChainSeparator));
}

} // namespace Tollgard::Core

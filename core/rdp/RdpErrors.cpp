#include "core/rdp/RdpErrors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Tollgard::Core::Rdp {

EndOfStreamError::EndOfStreamError()
    : IoError(QStringLiteral("The connection ended before the message was complete."))
{
}

RdpTlsCertificateRejectedException::RdpTlsCertificateRejectedException(QSslCertificate certificate)
    : Error(QStringLiteral("The server's TLS certificate was rejected.")), m_certificate(std::move(certificate))
{
}

namespace {

QString TypeName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // The class name alone reads best; namespaces say nothing to the user.
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

QString Message(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->Message();
    }
    return QString::fromUtf8(error.what());
}

void Append(QString& text, const std::exception& error)
{
    if (!text.isEmpty()) {
        text += QStringLiteral(" <- ");
    }
    text += TypeName(error) + QStringLiteral(": ") + Message(error);
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        Append(text, inner);
    } catch (...) {
    }
}

} // namespace

QString DescribeError(const std::exception& error)
{
    QString text;
    Append(text, error);
    return text;
}

} // namespace Tollgard::Core::Rdp

#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace Tollgard::Tests {

// Proxy settings of the environment for one test; whatever was set before
// comes back afterwards.
class ScopedProxyEnvironment {
public:
    explicit ScopedProxyEnvironment(const QByteArray& proxy)
    {
        for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY",
                                 "all_proxy", "ALL_PROXY"}) {
            m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        qputenv("http_proxy", proxy);
        qputenv("https_proxy", proxy);
    }
    ~ScopedProxyEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace Tollgard::Tests

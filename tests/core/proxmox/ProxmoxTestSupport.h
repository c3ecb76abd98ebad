#pragma once

#include "core/common/Errors.h"
#include "core/proxmox/ProxmoxJsonContext.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string_view>

namespace Tollgard::Core::Proxmox::Testing {

inline QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

template<class TResponse>
TResponse Read(QByteArrayView json)
{
    try {
        auto reply = ProxmoxJsonContext::Read<TResponse>(json);
        EXPECT_TRUE(reply.has_value()) << "read as JSON null: " << std::string_view(json.data(), json.size());
        return reply.value_or(TResponse{});
    } catch (const Error& error) {
        ADD_FAILURE() << error.what() << "\n  in: " << std::string_view(json.data(), json.size());
        return {};
    }
}

template<class TResponse>
TResponse ReadFixture(const char* name)
{
    return Read<TResponse>(Fixture(name));
}

// The message of the FormatError the read raises; empty when it reads.
template<class TResponse>
QString ReadError(QByteArrayView json)
{
    try {
        ProxmoxJsonContext::Read<TResponse>(json);
    } catch (const FormatError& error) {
        return error.Message();
    }
    ADD_FAILURE() << "read without error: " << std::string_view(json.data(), json.size());
    return {};
}

} // namespace Tollgard::Core::Proxmox::Testing

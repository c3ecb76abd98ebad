#pragma once

#include "core/common/Errors.h"
#include "core/common/Json.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// Reads outside input as T. Input that is refused must be refused with a
// FormatError; input that is accepted must write back to text that reads as
// the same value and writes the same text again.
template<typename T>
void CheckRecordRoundTrip(const std::uint8_t* data, std::size_t size)
{
    T value;
    try {
        value = Tollgard::Core::Json::FromJsonText<T>(
            QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const Tollgard::Core::FormatError&) {
        return;
    }
    const auto written = Tollgard::Core::Json::ToJsonText(value);
    const auto reread = Tollgard::Core::Json::FromJsonText<T>(written);
    if (!(reread == value) || Tollgard::Core::Json::ToJsonText(reread) != written) {
        __builtin_trap();
    }
}

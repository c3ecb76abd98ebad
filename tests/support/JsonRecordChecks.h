#pragma once

#include "core/common/Errors.h"
#include "core/common/Json.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace Tollgard::Tests {

// With any one of the keys renamed, the record's JSON no longer reads, and a
// list that holds it after a good element fails as a whole.
template<typename T>
void ExpectEachKeyRequired(const QByteArray& text, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        auto broken = text;
        broken.replace(QByteArray("\"") + key + "\":", "\"Other\":");
        ASSERT_NE(broken, text) << key << " is not in " << text.toStdString();
        EXPECT_THROW((void)Core::Json::FromJsonText<QList<T>>("[" + text + "," + broken + "]"), Core::FormatError)
            << key;
    }
}

} // namespace Tollgard::Tests

#pragma once

#include "app/framework/DialogService.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

// The open trust question names these keys in this order (one: a first use;
// two: a change, the old key before the new), and asks destructively exactly
// when it names a change.
inline void ExpectTrustQuestion(const App::Framework::DialogService& dialogs, const QStringList& keys, const char* what)
{
    int at = -1;
    for (const auto& key : keys) {
        const int next = dialogs.Message().indexOf(key);
        EXPECT_GT(next, at) << what << ": " << key.toStdString();
        at = next;
    }
    EXPECT_EQ(dialogs.IsDestructive(), keys.size() == 2) << what;
}

} // namespace Tollgard::Tests

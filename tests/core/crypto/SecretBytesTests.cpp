#include "core/crypto/SecretBytes.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core::Crypto;

namespace {

// Wiping our copy of a buffer that someone else still holds (a stored seed
// handed to us by value) must not destroy their bytes.
TEST(SecretBytes, WipeLeavesOtherHoldersOfASharedBufferIntact)
{
    const QByteArray stored = QByteArray(32, '\x5a');
    QByteArray copy = stored;
    Wipe(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(stored, QByteArray(32, '\x5a'));

    SecretBytes secret{QByteArray(stored)};
    EXPECT_TRUE(secret.Equals(stored));
    SecretBytes moved = std::move(secret);
    EXPECT_TRUE(secret.isEmpty()); // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_TRUE(moved.Equals(stored));
    EXPECT_FALSE(moved.Equals(stored.chopped(1)));
    EXPECT_EQ(stored, QByteArray(32, '\x5a'));
}

} // namespace

#include "core/ntlm/NtlmPrimitives.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core::Ntlm;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// RFC 1320 appendix A.5, which also covers inputs that need one or two padding blocks.
TEST(Md4, MatchesTheRfcTestSuite)
{
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md4::Hash(QByteArray(c.input)).toHex(), QByteArray(c.digest)) << c.input;
}

TEST(Rc4, MatchesKnownKeystreamsAndContinuesAcrossCalls)
{
    const struct {
        QByteArray key;
        QByteArray plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
        // RFC 6229, 40-bit key 0x0102030405, keystream bytes 0..15.
        {Hex("0102030405"), QByteArray(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rc4(c.key).Process(c.plain).toHex(), QByteArray(c.cipher)) << c.key.constData();
        Rc4 split(c.key);
        const QByteArray joined = split.Process(c.plain.left(3)) + split.Process(c.plain.mid(3));
        EXPECT_EQ(joined.toHex(), QByteArray(c.cipher));
    }
}

} // namespace

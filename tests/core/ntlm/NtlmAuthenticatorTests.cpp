#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmMessageProtection.h"
#include "core/ntlm/NtlmPrimitives.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace Tollgard::Core::Ntlm;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// The payload item that the security-buffer field at fieldOffset points at.
QByteArray Field(const QByteArray& message, qsizetype fieldOffset)
{
    return message.mid(U32(message, fieldOffset + 4), U16(message, fieldOffset));
}

QByteArray AvPair(quint16 id, const QByteArray& value)
{
    QByteArray pair(4, '\0');
    qToLittleEndian<quint16>(id, pair.data());
    qToLittleEndian<quint16>(static_cast<quint16>(value.size()), pair.data() + 2);
    return pair + value;
}

const QByteArray Eol = QByteArray(4, '\0');

// A CHALLENGE_MESSAGE with the given flags and target information placed right
// after the 48-byte fixed part.
QByteArray Challenge(quint32 flags, const QByteArray& targetInfo,
                     const QByteArray& serverChallenge = Hex("0123456789abcdef"))
{
    QByteArray m(48, '\0');
    m.replace(0, 8, NtlmSignature());
    qToLittleEndian<quint32>(2, m.data() + 8);
    qToLittleEndian<quint32>(flags, m.data() + 20);
    m.replace(24, 8, serverChallenge);
    qToLittleEndian<quint16>(static_cast<quint16>(targetInfo.size()), m.data() + 40);
    qToLittleEndian<quint16>(static_cast<quint16>(targetInfo.size()), m.data() + 42);
    qToLittleEndian<quint32>(48, m.data() + 44);
    return m + targetInfo;
}

// MS-NLMP 4.2.4: NTLMv2 with user "User", domain "Domain", password "Password".
struct Vectors {
    static constexpr quint32 Flags = 0xe28a8233;
    static QByteArray TargetInfo()
    {
        return AvPair(2, Hex("44006f006d00610069006e00")) + AvPair(1, Hex("530065007200760065007200")) + Eol;
    }
    static AuthenticateEntropy Entropy() { return {QByteArray(8, '\xaa'), 0, QByteArray(16, '\x55')}; }
};

AuthenticationResult Authenticate(quint32 flags, const QByteArray& challengeBytes,
                                  const AuthenticateOptions& options = {},
                                  const QString& domain = QStringLiteral("Domain"))
{
    const QByteArray negotiate = NtlmAuthenticator::BuildNegotiateMessage(flags);
    const ChallengeMessage challenge = NtlmAuthenticator::ParseChallengeMessage(challengeBytes);
    return NtlmAuthenticator::BuildAuthenticateMessage(negotiate, challengeBytes, challenge, QStringLiteral("User"),
                                                       QStringLiteral("Password"), domain, flags, options,
                                                       Vectors::Entropy());
}

TEST(NtlmAuthenticator, ReproducesThePublishedNtlmV2Vectors)
{
    EXPECT_EQ(NtlmAuthenticator::Ntowfv2(QStringLiteral("Password"), QStringLiteral("User"), QStringLiteral("Domain"))
                  .toHex(),
              QByteArray("0c868a403bfd7a93a3001ef22ef02e3f"));

    const QByteArray challenge = Challenge(Vectors::Flags, Vectors::TargetInfo());
    const AuthenticationResult withKeyExchange = Authenticate(Vectors::Flags, challenge);
    const QByteArray& m = withKeyExchange.AuthenticateMessage;
    EXPECT_EQ(Field(m, 12).toHex(), QByteArray("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa")); // LMv2
    const QByteArray nt = Field(m, 20);
    EXPECT_EQ(nt.left(16).toHex(), QByteArray("68cd0ab851e51c96aabc927bebef6a1c")); // NTProofStr
    // The blob: header, time 0, client challenge, 4 zeros, target info unchanged, 4 zeros.
    EXPECT_EQ(nt.mid(16), Hex("0101000000000000") + QByteArray(8, '\0') + QByteArray(8, '\xaa') + QByteArray(4, '\0') +
                              Vectors::TargetInfo() + QByteArray(4, '\0'));
    EXPECT_EQ(Field(m, 52).toHex(), QByteArray("c5dad2544fc9799094ce1ce90bc9d03e")); // encrypted random session key
    EXPECT_EQ(withKeyExchange.SessionKey, QByteArray(16, '\x55'));
    EXPECT_EQ(U32(m, 12 + 4), 72u); // payload after the Version field of NTLMSSP_NEGOTIATE_VERSION

    // Without key exchange the session base key is the session key.
    const quint32 noKeyExchange = Vectors::Flags & ~NegotiateFlag::KeyExchange;
    const AuthenticationResult plain = Authenticate(noKeyExchange, Challenge(noKeyExchange, Vectors::TargetInfo()));
    EXPECT_EQ(plain.SessionKey.toHex(), QByteArray("8de40ccadbc14a82f15cb0ad0de95ca3"));
    EXPECT_EQ(U16(plain.AuthenticateMessage, 52), 0);
}

TEST(NtlmMessageProtection, ReproducesThePublishedSealingVectorWithKeyExchange)
{
    const QByteArray sessionKey(16, '\x55');
    EXPECT_EQ(NtlmMessageProtection::SealKey(
                  sessionKey, QByteArray("session key to client-to-server sealing key magic constant", 59))
                  .toHex(),
              QByteArray("59f600973cc4960a25480a7c196e4c58"));
    EXPECT_EQ(NtlmMessageProtection::SignKey(
                  sessionKey, QByteArray("session key to client-to-server signing key magic constant", 59))
                  .toHex(),
              QByteArray("4788dc861b4782f35d43fd98fe1a2d39"));

    const QByteArray plaintext = Hex("50006c00610069006e007400650078007400"); // "Plaintext" in UTF-16LE
    auto sender = NtlmMessageProtection::ForClientToServer(sessionKey, true);
    const QByteArray token = sender.Seal(plaintext);
    EXPECT_EQ(token.left(16).toHex(), QByteArray("010000007fb38ec5c55d497600000000"));
    EXPECT_EQ(token.mid(16).toHex(), QByteArray("54e50165bf1936dc996020c1811b0f06fb5f"));

    auto receiver = NtlmMessageProtection::ForClientToServer(sessionKey, true);
    EXPECT_EQ(receiver.Unseal(token), plaintext);
}

TEST(NtlmAuthenticator, NegotiateMessageCarriesTheFlagsUnchanged)
{
    EXPECT_EQ(NtlmAuthenticator::BuildNegotiateMessage(SmbNtlmFlags),
              Hex("4e544c4d5353500001000000058208a0") + QByteArray(16, '\0'));
    EXPECT_EQ(NtlmAuthenticator::BuildNegotiateMessage(CredSspNtlmFlags).mid(12, 4), Hex("358208a0"));
    const QByteArray versioned = NtlmAuthenticator::BuildNegotiateMessage(CredSspNtlmFlags | NegotiateFlag::Version);
    EXPECT_EQ(versioned.size(), 40);
}

TEST(NtlmAuthenticator, RejectsMessagesThatAreNotChallenges)
{
    QByteArray wrongType = Challenge(0, {});
    qToLittleEndian<quint32>(3, wrongType.data() + 8);
    QByteArray wrongSignature = Challenge(0, {});
    wrongSignature[0] = 'X';
    for (const QByteArray& bad : {Challenge(0, {}).left(31), wrongSignature.left(32), wrongType}) {
        EXPECT_THROW(NtlmAuthenticator::ParseChallengeMessage(bad), NtlmError) << bad.toHex().constData();
    }
    try {
        NtlmAuthenticator::ParseChallengeMessage(wrongType);
    } catch (const NtlmError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral(" 3 "))) << e.what();
    }
}

TEST(NtlmAuthenticator, ReadsTargetInfoOnlyWhereItIsValid)
{
    const QByteArray info = AvPair(1, Hex("5300")) + Eol;
    EXPECT_EQ(NtlmAuthenticator::ParseChallengeMessage(Challenge(NegotiateFlag::TargetInfo, info)).TargetInfo, info);
    // No TARGET_INFO flag, too short for the fields, or a buffer one byte past the end.
    EXPECT_TRUE(NtlmAuthenticator::ParseChallengeMessage(Challenge(0, info)).TargetInfo.isEmpty());
    EXPECT_TRUE(NtlmAuthenticator::ParseChallengeMessage(Challenge(NegotiateFlag::TargetInfo, info).left(47))
                    .TargetInfo.isEmpty());
    EXPECT_TRUE(NtlmAuthenticator::ParseChallengeMessage(Challenge(NegotiateFlag::TargetInfo, info).chopped(1))
                    .TargetInfo.isEmpty());
    QByteArray negativeOffset = Challenge(NegotiateFlag::TargetInfo, info);
    qToLittleEndian<quint32>(0x80000000u, negativeOffset.data() + 44);
    EXPECT_TRUE(NtlmAuthenticator::ParseChallengeMessage(negativeOffset).TargetInfo.isEmpty());

    // Without target info the blob ends in eight zero bytes straight after the client challenge.
    const AuthenticationResult r = Authenticate(SmbNtlmFlags, Challenge(0, info));
    EXPECT_EQ(Field(r.AuthenticateMessage, 20).mid(16).right(16), QByteArray(8, '\xaa') + QByteArray(8, '\0'));
}

TEST(NtlmAuthenticator, MicIsRequiredOnlyByAnMsvAvFlagsPairWithBitTwo)
{
    const struct {
        QByteArray info;
        bool mic;
    } cases[] = {
        {AvPair(6, Hex("02000000")) + Eol, true},
        {AvPair(6, Hex("01000000")) + AvPair(6, Hex("02000000")) + Eol, true},
        {AvPair(6, Hex("0200")) + Eol, false},
        {Eol + AvPair(6, Hex("02000000")), false},
        {AvPair(6, Hex("01000000")) + Eol, false},
        {AvPair(6, Hex("02000000")).left(7), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NtlmAuthenticator::ParseChallengeMessage(Challenge(NegotiateFlag::TargetInfo, c.info)).MicRequired,
                  c.mic)
            << c.info.toHex().constData();
    }
}

TEST(NtlmAuthenticator, LaysOutThePayloadWithAndWithoutMic)
{
    for (const bool mic : {false, true}) {
        const QByteArray info = (mic ? AvPair(6, Hex("02000000")) : QByteArray()) + Eol;
        const QByteArray challengeBytes = Challenge(NegotiateFlag::TargetInfo, info);
        const QByteArray negotiate = NtlmAuthenticator::BuildNegotiateMessage(SmbNtlmFlags);
        const AuthenticationResult r = Authenticate(SmbNtlmFlags, challengeBytes, {}, QString());
        const QByteArray& m = r.AuthenticateMessage;
        const quint32 base = mic ? 80 : 64;
        EXPECT_EQ(U32(m, 12 + 4), base);
        EXPECT_EQ(U32(m, 20 + 4), base + 24);
        // Empty domain: length 0 at the offset where the user name begins.
        EXPECT_EQ(U16(m, 28), 0);
        EXPECT_EQ(U32(m, 28 + 4), U32(m, 36 + 4));
        EXPECT_EQ(Field(m, 36), Hex("5500730065007200"));
        EXPECT_EQ(U32(m, 60), SmbNtlmFlags);
        if (mic) {
            QByteArray zeroed = m;
            zeroed.replace(64, 16, QByteArray(16, '\0'));
            EXPECT_EQ(m.mid(64, 16), HmacMd5(r.SessionKey, negotiate + challengeBytes + zeroed));
        }
    }
}

TEST(NtlmAuthenticator, UserNameIsUpperCasedInTheKeyButTheDomainIsNot)
{
    const auto key = [](const char* user, const char* domain) {
        return NtlmAuthenticator::Ntowfv2(QStringLiteral("pw"), QString::fromUtf8(user), QString::fromUtf8(domain));
    };
    EXPECT_EQ(key("alice", "Lab"), key("ALICE", "Lab"));
    EXPECT_NE(key("alice", "Lab"), key("alice", "LAB"));
}

TEST(NtlmAuthenticator, FreshChallengeAndTimeMakeEveryMessageDifferent)
{
    const QByteArray challengeBytes = Challenge(0, {});
    const QByteArray negotiate = NtlmAuthenticator::BuildNegotiateMessage(SmbNtlmFlags);
    const ChallengeMessage challenge = NtlmAuthenticator::ParseChallengeMessage(challengeBytes);
    const auto build = [&] {
        return NtlmAuthenticator::BuildAuthenticateMessage(negotiate, challengeBytes, challenge, QStringLiteral("u"),
                                                           QStringLiteral("p"), QString(), SmbNtlmFlags);
    };
    const AuthenticationResult a = build();
    const AuthenticationResult b = build();
    EXPECT_NE(Field(a.AuthenticateMessage, 12), Field(b.AuthenticateMessage, 12));
    EXPECT_NE(Field(a.AuthenticateMessage, 20), Field(b.AuthenticateMessage, 20));
    EXPECT_NE(a.SessionKey, b.SessionKey);
}

// RDP NLA servers check the blob's time against their own clock and expect the
// MIC that MS-NLMP asks for once the server sent a timestamp.
TEST(NtlmAuthenticator, ServerTimestampReplacesTheClockAndBringsAMic)
{
    const QByteArray stamp = Hex("0011223344556677");
    const QByteArray info = AvPair(2, Hex("4400")) + AvPair(7, stamp) + Eol;
    const QByteArray challengeBytes = Challenge(NegotiateFlag::TargetInfo, info);
    const ChallengeMessage challenge = NtlmAuthenticator::ParseChallengeMessage(challengeBytes);
    ASSERT_TRUE(challenge.Timestamp.has_value());
    EXPECT_EQ(*challenge.Timestamp, 0x7766554433221100ULL);

    const quint32 flags = CredSspNtlmFlags | NegotiateFlag::KeyExchange | NegotiateFlag::Version;
    const QByteArray negotiate = NtlmAuthenticator::BuildNegotiateMessage(flags);
    const AuthenticationResult r = Authenticate(flags, challengeBytes, {.UseServerTimestamp = true});
    const QByteArray& m = r.AuthenticateMessage;
    EXPECT_EQ(Field(m, 12), QByteArray(24, '\0'));
    const QByteArray blob = Field(m, 20).mid(16);
    EXPECT_EQ(blob.mid(8, 8), stamp);
    // The blob's copy of the target info announces the MIC before MsvAvEOL.
    EXPECT_EQ(blob.mid(28),
              AvPair(2, Hex("4400")) + AvPair(7, stamp) + AvPair(6, Hex("02000000")) + Eol + QByteArray(4, '\0'));
    // Version at 64, MIC at 72 over all three messages keyed with the exported session key.
    QByteArray zeroed = m;
    zeroed.replace(72, 16, QByteArray(16, '\0'));
    EXPECT_EQ(m.mid(72, 16), HmacMd5(r.SessionKey, negotiate + challengeBytes + zeroed));
    EXPECT_EQ(U32(m, 12 + 4), 88u);

    // Without the option the client clock is used and the target info travels unchanged.
    const AuthenticationResult plain = Authenticate(flags, challengeBytes);
    EXPECT_EQ(Field(plain.AuthenticateMessage, 20).mid(16).mid(8, 8), QByteArray(8, '\0'));
    EXPECT_EQ(Field(plain.AuthenticateMessage, 12).size(), 24);
    EXPECT_NE(Field(plain.AuthenticateMessage, 12), QByteArray(24, '\0'));
}

TEST(NtlmMessageProtection, SealsInSequenceAndOpensOnlyInTheSameDirection)
{
    const QByteArray key = Hex("000102030405060708090a0b0c0d0e0f");
    for (const bool keyExchange : {false, true}) {
        auto sender = NtlmMessageProtection::ForClientToServer(key, keyExchange);
        const QByteArray first = sender.Seal("hello");
        const QByteArray second = sender.Seal("hello");
        const QByteArray empty = sender.Seal({});
        EXPECT_EQ(first.left(4), Hex("01000000"));
        EXPECT_EQ(first.mid(12, 4), Hex("00000000"));
        EXPECT_EQ(second.mid(12, 4), Hex("01000000"));
        EXPECT_NE(first.mid(16), second.mid(16));
        EXPECT_NE(first.mid(4, 8), second.mid(4, 8));
        EXPECT_EQ(empty.size(), 16);
        EXPECT_EQ(sender.SequenceNumber(), 3);

        auto receiver = NtlmMessageProtection::ForClientToServer(key, keyExchange);
        EXPECT_EQ(receiver.Unseal(first), QByteArray("hello"));
        EXPECT_EQ(receiver.Unseal(second), QByteArray("hello"));
        EXPECT_EQ(receiver.Unseal(empty), QByteArray());

        auto otherDirection = NtlmMessageProtection::ForServerToClient(key, keyExchange);
        EXPECT_THROW(otherDirection.Unseal(first), NtlmError);
        // A replay fails: the receiver's counter has moved on.
        auto replay = NtlmMessageProtection::ForClientToServer(key, keyExchange);
        EXPECT_NO_THROW(replay.Unseal(first));
        auto replayed = replay;
        EXPECT_THROW(replayed.Unseal(first), NtlmError);
    }
}

TEST(NtlmMessageProtection, RejectsShortAndTamperedTokens)
{
    const QByteArray key(16, '\x11');
    auto sender = NtlmMessageProtection::ForClientToServer(key);
    const QByteArray token = sender.Seal("payload");
    EXPECT_THROW(NtlmMessageProtection::ForClientToServer(key).Unseal(token.left(15)), NtlmError);
    for (const qsizetype at : {qsizetype(4), qsizetype(11), qsizetype(16), token.size() - 1}) {
        QByteArray tampered = token;
        tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
        EXPECT_THROW(NtlmMessageProtection::ForClientToServer(key).Unseal(tampered), NtlmError) << at;
    }
}

TEST(NtlmMessageProtection, SignaturesVerifyInOrderOnly)
{
    const QByteArray key(16, '\x22');
    for (const bool keyExchange : {false, true}) {
        auto signer = NtlmMessageProtection::ForServerToClient(key, keyExchange);
        const QByteArray s0 = signer.Sign("one");
        const QByteArray s1 = signer.Sign("two");
        auto verifier = NtlmMessageProtection::ForServerToClient(key, keyExchange);
        EXPECT_NO_THROW(verifier.Verify("one", s0));
        EXPECT_NO_THROW(verifier.Verify("two", s1));
        auto wrong = NtlmMessageProtection::ForServerToClient(key, keyExchange);
        EXPECT_THROW(wrong.Verify("two", s0), NtlmError);
    }
}

} // namespace

// The byte-level pieces of the RDP start-up: the DER reader and writer, the
// RDCleanPath and TSRequest codecs, the preconnection PDU and the MCS patch.

#include "core/common/Errors.h"
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/rdp/CredSspCodec.h"
#include "core/rdp/Der.h"
#include "core/rdp/RdpCleanPathCodec.h"
#include "core/rdp/RdpPreconnection.h"
#include "tests/core/rdp/RdpTestMessages.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;
using CredSsp::CredSspCodec;
namespace Msg = Tollgard::Tests::Rdp;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

TEST(Der, IntegersRoundTripInTheirShortestForm)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "02 01 00"},
        {127, "02 01 7F"},
        {128, "02 02 00 80"},
        {-1, "02 01 FF"},
        {-129, "02 02 FF 7F"},
        {3390, "02 02 0D 3E"},
        {std::numeric_limits<int32_t>::max(), "02 04 7F FF FF FF"},
        {std::numeric_limits<int32_t>::min(), "02 04 80 00 00 00"},
    };
    for (const auto& [value, encoding] : cases) {
        DerWriter writer;
        writer.WriteInteger(value);
        EXPECT_EQ(writer.Encode(), Hex(encoding)) << value;
        DerReader reader(Hex(encoding));
        EXPECT_EQ(reader.ReadInteger(), value);
        EXPECT_FALSE(reader.HasData());
    }
}

TEST(Der, LongLengthsAreWrittenAndReadInTheMinimalForm)
{
    for (const qsizetype size : {0, 127, 128, 255, 256, 70000}) {
        DerWriter writer;
        writer.WriteOctetString(QByteArray(size, 'a'));
        const QByteArray encoded = writer.Encode();
        DerReader reader(encoded);
        EXPECT_EQ(reader.ReadOctetString().size(), size);
    }
    DerWriter writer;
    writer.WriteOctetString(QByteArray(200, 'a'));
    EXPECT_EQ(writer.Encode().left(3), Hex("04 81 C8"));
}

TEST(Der, MalformedInputRaisesTheContentError)
{
    const std::pair<const char*, const char*> cases[] = {
        {"truncated header", "04"},
        {"contents past the end", "04 05 01 02"},
        {"indefinite length", "30 80 00 00"},
        {"length with a leading zero", "04 82 00 05 01 02 03 04 05"},
        {"long form for a short length", "04 81 05 01 02 03 04 05"},
        {"length in five bytes", "04 85 00 00 00 00 01 00"},
        {"length of four gigabytes", "04 84 FF FF FF FF 00"},
        {"multi-octet identifier", "1F 81 01 00"},
        {"empty integer", "02 00"},
        {"non-minimal integer", "02 02 00 05"},
        {"integer beyond 32 bits", "02 05 01 00 00 00 00"},
        {"wrong tag", "05 00"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        DerReader reader(Hex(bytes));
        EXPECT_THROW({ reader.ReadInteger(reader.PeekTag() == 0x02 ? DerTag::Integer : DerTag::OctetString); },
                     DerContentError);
    }
    DerReader utf8(Hex("0C 02 C3 28"));
    EXPECT_THROW(utf8.ReadUtf8String(), DerContentError);
}

TEST(RdCleanPath, RequestParsesWhateverTheOrderAndExtraFields)
{
    const QByteArray x224 = Msg::ClientX224Request();
    // version [0] 1, proxyAuth [3], x224 [6] before destination [2], then
    // bytes after the SEQUENCE.
    DerWriter writer;
    writer.PushSequence();
    writer.PushSequence(DerTag::Context(0));
    writer.WriteInteger(1);
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(3));
    writer.WriteUtf8String(QStringLiteral("token"));
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(6));
    writer.WriteOctetString(x224);
    writer.PopSequence();
    writer.PushSequence(DerTag::Context(2));
    writer.WriteUtf8String(QStringLiteral("[::1]:3389"));
    writer.PopSequence();
    writer.PopSequence();
    const QByteArray request = writer.Encode() + QByteArray("\x00\x01garbage", 9);
    EXPECT_EQ(RdpCleanPathCodec::ParseRequest(request), (RdCleanPathRequest{QStringLiteral("[::1]:3389"), x224}));
}

TEST(RdCleanPath, RequestWithoutAFieldOrWithWrongInnerTypesFails)
{
    DerWriter noX224;
    noX224.PushSequence();
    noX224.PushSequence(DerTag::Context(2));
    noX224.WriteUtf8String(QStringLiteral("host:3389"));
    noX224.PopSequence();
    noX224.PopSequence();
    EXPECT_THROW(RdpCleanPathCodec::ParseRequest(noX224.Encode()), FormatError);

    DerWriter ia5;
    ia5.PushSequence();
    ia5.PushSequence(DerTag::Context(2));
    ia5.WriteOctetString("host:3389", 0x16); // IA5String
    ia5.PopSequence();
    ia5.PushSequence(DerTag::Context(6));
    ia5.WriteOctetString(Msg::ClientX224Request());
    ia5.PopSequence();
    ia5.PopSequence();
    EXPECT_THROW(RdpCleanPathCodec::ParseRequest(ia5.Encode()), DerContentError);

    // Two strings inside [2]; not a SEQUENCE at all.
    EXPECT_THROW(RdpCleanPathCodec::ParseRequest(Hex("30 08 A2 06 0C 01 61 0C 01 62")), DerContentError);
    EXPECT_THROW(RdpCleanPathCodec::ParseRequest(Hex("04 00")), DerContentError);
    EXPECT_THROW(RdpCleanPathCodec::ParseRequest({}), DerContentError);
}

TEST(RdCleanPath, ResponseCarriesVersionConfirmChainAndAddress)
{
    const QByteArray confirm = Hex("03 00 00 0B 06 D0 00 00 12 34 00");
    const QByteArray empty = RdpCleanPathCodec::BuildResponse(confirm, {}, QStringLiteral("host"));
    EXPECT_EQ(empty.mid(2, 6), Hex("A0 04 02 02 0D 3E"));
    EXPECT_TRUE(empty.contains(Hex("A7 02 30 00")));

    const QList<QByteArray> chain = {QByteArray(300, 'L'), QByteArray(5, 'R')};
    const auto response =
        Msg::ReadCleanPathResponse(RdpCleanPathCodec::BuildResponse(confirm, chain, QStringLiteral("hôst")));
    EXPECT_EQ(response.Version, 3390);
    EXPECT_EQ(response.X224, confirm);
    EXPECT_EQ(response.Chain, chain);
    EXPECT_EQ(response.ServerAddress, QStringLiteral("hôst"));
}

TEST(RdpPreconnection, BuildsVersionTwoWithTheBlobInUtf16)
{
    EXPECT_EQ(RdpPreconnectionPdu::BuildV2(QStringLiteral("abc"), 0),
              Hex("1A 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 04 00 61 00 62 00 63 00 00 00"));
    const QByteArray empty = RdpPreconnectionPdu::BuildV2(QString(), 7);
    EXPECT_EQ(empty, Hex("14 00 00 00 00 00 00 00 02 00 00 00 07 00 00 00 01 00 00 00"));
    // cchPCB cannot count this many units: refused rather than written wrong.
    EXPECT_THROW(RdpPreconnectionPdu::BuildV2(QString(0xFFFF, QLatin1Char('a')), 0), ArgumentOutOfRangeError);
}

TEST(McsConnectInitialPatch, RewritesOnlyTheSelectedProtocolAndTheSkipChannelJoinFlag)
{
    const std::pair<quint16, quint16> flags[] = {{0x0FFF, 0x07FF}, {0x0701, 0x0701}, {0x0800, 0x0000}};
    for (const auto& [before, after] : flags) {
        const QByteArray message = Msg::McsConnectInitial(before);
        const QByteArray patched = McsConnectInitialPatcher::StripClientNetworkChannels(message);
        ASSERT_EQ(patched.size(), message.size());
        const qsizetype core = message.indexOf("Duca") + 6;
        EXPECT_EQ(qFromLittleEndian<quint32>(patched.constData() + core + 212), 2u);
        EXPECT_EQ(qFromLittleEndian<quint16>(patched.constData() + core + 144), after);
        int differing = 0;
        for (qsizetype i = 0; i < message.size(); ++i) {
            if (message[i] != patched[i]) {
                ++differing;
                const qsizetype offset = i - core;
                EXPECT_TRUE(offset == 144 || offset == 145 || (offset >= 212 && offset < 216)) << offset;
            }
        }
        EXPECT_LE(differing, 6);
        EXPECT_EQ(message, Msg::McsConnectInitial(before)); // the input is untouched
    }
}

TEST(McsConnectInitialPatch, AnythingElseGoesOutAsItCame)
{
    const QByteArray good = Msg::McsConnectInitial(0x0FFF);
    QByteArray noGcc = good;
    noGcc.replace(noGcc.indexOf(QByteArray("\x7C\x00\x01", 3)), 3, QByteArray("\x7C\x00\x02", 3));
    QByteArray noClientKey = good;
    noClientKey.replace("Duca", "Dxca");
    const qsizetype core = good.indexOf("Duca") + 6;
    const std::pair<const char*, QByteArray> cases[] = {
        {"no GCC key", noGcc},
        {"no client data key", noClientKey},
        {"not a core data block", Msg::McsConnectInitial(0x0FFF, 234, 0xC002)},
        {"core block shorter than its fields", Msg::McsConnectInitial(0x0FFF, 200)},
        {"message ends inside the core block", good.left(core + 215)},
        {"key at the very end", QByteArray("\x7C\x00\x01", 3) + "Duca"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        QByteArray result;
        EXPECT_NO_THROW(result = McsConnectInitialPatcher::StripClientNetworkChannels(message));
        EXPECT_EQ(result, message);
        EXPECT_EQ(result.constData(), message.constData()); // the very same array
    }
}

TEST(TsRequest, FirstRequestIsTheKnown49Bytes)
{
    const QByteArray negotiate = Ntlm::NtlmAuthenticator::BuildNegotiateMessage(Ntlm::CredSspNtlmFlags);
    EXPECT_EQ(CredSspCodec::BuildNegoTokenRequest(negotiate),
              Hex("30 2F A0 03 02 01 06 A1 28 30 26 30 24 A0 22 04 20 4E 54 4C 4D 53 53 50 00 01 00 00 00 35 82 08 A0"
                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(TsRequest, RequestsRoundTripThroughTheParser)
{
    const QByteArray token(300, 't');
    const QByteArray pubKeyAuth(48, 'p');
    const QByteArray nonce(32, 'n');
    const auto second = CredSspCodec::ParseResponse(CredSspCodec::BuildNegoTokenRequest(token, pubKeyAuth, nonce));
    EXPECT_EQ(second, (CredSspCodec::TsRequest{6, token, std::nullopt, pubKeyAuth, std::nullopt, std::nullopt}));
    const auto third = CredSspCodec::ParseResponse(CredSspCodec::BuildAuthInfoRequest("sealed"));
    EXPECT_EQ(third, (CredSspCodec::TsRequest{6, std::nullopt, QByteArray("sealed"), std::nullopt, std::nullopt, {}}));
}

TEST(TsRequest, ServerRepliesWithErrorCodesAndUnknownFieldsParse)
{
    // version 6, an unknown [7], errorCode 0xC000006D (negative as a 32-bit
    // INTEGER), clientNonce [5], no negoTokens.
    const auto reply = CredSspCodec::ParseResponse(
        Hex("30 1A A0 03 02 01 06 A7 03 02 01 01 A4 06 02 04 C0 00 00 6D A5 06 04 04 01 02 03 04"));
    EXPECT_EQ(reply.Version, 6);
    EXPECT_FALSE(reply.NegoToken);
    EXPECT_EQ(reply.ErrorCode, static_cast<int32_t>(0xC000006D));
    EXPECT_FALSE(reply.ClientNonce);
    EXPECT_THROW(CredSspCodec::ParseResponse(Hex("31 03 02 01 06")), DerContentError);
    EXPECT_THROW(CredSspCodec::ParseResponse(Hex("30 09 A4 07 02 05 01 00 00 00 00")), DerContentError);
}

TEST(TsRequest, PasswordCredentialsWriteAnEmptyDomainAsAnEmptyOctetString)
{
    const QByteArray credentials =
        CredSspCodec::BuildPasswordTsCredentials(QString(), QStringLiteral("u"), QStringLiteral("pw"));
    EXPECT_EQ(credentials,
              Hex("30 1D A0 03 02 01 01 A1 16 04 14 30 12 A0 02 04 00 A1 04 04 02 75 00 A2 06 04 04 70 00 77 00"));
}

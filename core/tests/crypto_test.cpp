#include "core/crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::crypto {
namespace {

Bytes bytes(std::string_view text) {
    const auto view = bytes_of(text);
    return Bytes(view.begin(), view.end());
}

TEST(CryptoHashes, MatchPublishedDigests) {
    EXPECT_EQ(hex_encode(sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_encode(sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_encode(sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(CryptoHashes, IncrementalEqualsOneShotAndRestartsAfterFinish) {
    const std::string message = "The quick brown fox jumps over the lazy dog, twice over.";
    Sha256 hasher;
    hasher.update(message.substr(0, 7))
        .update(bytes_of(message.substr(7, 30)))
        .update(message.substr(37));
    EXPECT_EQ(hasher.finish(), sha256(message));
    // After finish() the object hashes a fresh message, not a continuation.
    hasher.update("abc");
    EXPECT_EQ(hasher.finish(), sha256("abc"));
}

TEST(CryptoHmac, Rfc4231Cases) {
    struct Case {
        Bytes key;
        std::string data;
        std::string mac;
    };
    const std::vector<Case> cases = {
        {Bytes(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {bytes("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block size is hashed first.
        {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex_encode(hmac_sha256(c.key, bytes_of(c.data))), c.mac) << c.data;
    }
    EXPECT_EQ(hmac_sha256("Jefe", "what do ya want for nothing?"),
              hmac_sha256(bytes("Jefe"), bytes("what do ya want for nothing?")));
}

TEST(CryptoEquality, ComparesContentAndLength) {
    EXPECT_TRUE(equal_constant_time("secret", "secret"));
    EXPECT_TRUE(equal_constant_time("", ""));
    EXPECT_FALSE(equal_constant_time("secret", "secreT"));
    EXPECT_FALSE(equal_constant_time("secret", "secret!"));
    EXPECT_FALSE(equal_constant_time("", "a"));
}

TEST(CryptoRandom, FillsTheRequestedCount) {
    const auto a = random_bytes(32);
    const auto b = random_bytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(random_bytes(0).empty());
}

TEST(CryptoHex, EncodesLowercaseAndDecodesEitherCase) {
    const Bytes data = {0x00, 0x01, 0xab, 0xff};
    EXPECT_EQ(hex_encode(data), "0001abff");
    EXPECT_EQ(hex_decode("0001abff").value(), data);
    EXPECT_EQ(hex_decode("0001ABFF").value(), data);
    EXPECT_TRUE(hex_decode("").value().empty());
}

TEST(CryptoHex, RefusesMalformedText) {
    for (const std::string_view bad : {"abc", "zz", "0g", " 00", "00 ", "0x00", "00:11"}) {
        const auto decoded = hex_decode(bad);
        ASSERT_FALSE(decoded.has_value()) << bad;
        EXPECT_NE(decoded.error().message.find("hexadecimal"), std::string::npos);
    }
}

TEST(CryptoBase64, EncodesAndDecodesKnownRows) {
    struct Row {
        Bytes data;
        std::string standard;
        std::string url;
    };
    // RFC 4648 test vectors, plus bytes that differ between the two alphabets.
    const std::vector<Row> rows = {
        {bytes(""), "", ""},
        {bytes("f"), "Zg==", "Zg"},
        {bytes("fo"), "Zm8=", "Zm8"},
        {bytes("foo"), "Zm9v", "Zm9v"},
        {bytes("foob"), "Zm9vYg==", "Zm9vYg"},
        {bytes("fooba"), "Zm9vYmE=", "Zm9vYmE"},
        {bytes("foobar"), "Zm9vYmFy", "Zm9vYmFy"},
        {Bytes{0xfb, 0xff}, "+/8=", "-_8"},
        {Bytes{0xfb, 0xef, 0xbe}, "++++", "----"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(base64_encode(row.data), row.standard);
        EXPECT_EQ(base64url_encode(row.data), row.url);
        EXPECT_EQ(base64_decode(row.standard).value(), row.data) << row.standard;
        EXPECT_EQ(base64url_decode(row.url).value(), row.data) << row.url;
    }
}

TEST(CryptoBase64, DecodingIsStrict) {
    // Missing or extra padding, bits left over, the other alphabet, white space.
    for (const std::string_view bad :
         {"Zg", "Zg=", "Zg===", "Zh==", "Zm9v\n", " Zm9v", "-_8=", "Z"}) {
        EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
    }
    for (const std::string_view bad : {"Zg==", "Zg=", "+/8", "Zh", "Z", "Zm9v "}) {
        EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace vostrel::crypto

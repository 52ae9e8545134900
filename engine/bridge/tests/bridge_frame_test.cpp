// Sealed frames, session keys and greeting proofs, checked against vectors
// from an independent Python implementation (vectors/bridge_vectors.py).

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/bridge/greeting.hpp"
#include "engine/bridge/sealed_frame.hpp"
#include "engine/bridge/session_keys.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"
#include "core/tests/source_tree.hpp"

namespace vostrel::bridge {
namespace {

using testing::as_bytes;

nlohmann::json load_vectors() {
    const auto path = vostrel::testing::source_tree_path("engine/bridge/tests/vectors/bridge_vectors.json");
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::json::parse(in);
}

Bytes unhex(const std::string& text) { return crypto::hex_decode(text).value(); }

template <std::size_t N>
std::array<std::uint8_t, N> unhex_array(const std::string& text) {
    const Bytes bytes = unhex(text);
    std::array<std::uint8_t, N> out{};
    EXPECT_EQ(bytes.size(), N);
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

SessionKeys keys_from(const nlohmann::json& opening) {
    SessionKeys keys;
    keys.enc_key = unhex_array<32>(opening["enc_key"]);
    keys.mac_key = unhex_array<32>(opening["mac_key"]);
    keys.id = unhex_array<8>(opening["id"]);
    return keys;
}

SessionKeys sample_keys() {
    const OpeningBlock block = opening_block_from_nonce(as_bytes("0123456789abcdef0123456789abcdef"));
    return derive_session_keys(ByteView(block), *opening_secret(ByteView(block)));
}

TEST(BridgeVectors, GreetingProofsMatchTheReference) {
    for (const auto& row : load_vectors()["hello_proofs"]) {
        EXPECT_EQ(hello_proof(row["api_key"].get<std::string>(), row["login"].get<std::string>(),
                              row["server"].get<std::string>(), row["platform"].get<std::string>()),
                  row["proof"].get<std::string>())
            << row.dump();
    }
}

TEST(BridgeVectors, OpeningBlocksGiveTheReferenceSecretAndKeys) {
    for (const auto& row : load_vectors()["openings"]) {
        const Bytes block = unhex(row["block"]);
        ASSERT_EQ(opening_block_from_nonce(ByteView(block).first(32)), unhex_array<64>(row["block"]));
        const auto secret = opening_secret(ByteView(block));
        ASSERT_TRUE(secret);
        EXPECT_EQ(crypto::hex_encode(ByteView(*secret)), row["secret"].get<std::string>());
        EXPECT_EQ(derive_session_keys(ByteView(block), *secret), keys_from(row));
    }
}

TEST(BridgeVectors, FramesSealAndOpenLikeTheReferenceInBothDirections) {
    const nlohmann::json vectors = load_vectors();
    const SessionKeys keys = keys_from(vectors["openings"][0]);
    for (const auto& row : vectors["frames"]) {
        const Direction direction =
            row["direction"] == "ea_to_server" ? Direction::ea_to_server : Direction::server_to_ea;
        const std::uint64_t sequence = std::stoull(row["sequence"].get<std::string>());
        const Bytes plaintext = unhex(row["plaintext"]);
        const Bytes frame = unhex(row["frame"]);

        EXPECT_EQ(seal_frame_as(keys, direction, sequence, plaintext), frame) << row.dump();
        const auto opened = open_frame_as(keys, direction, frame);
        ASSERT_TRUE(opened) << row.dump();
        EXPECT_EQ(opened->sequence, sequence);
        EXPECT_EQ(opened->plaintext, plaintext);
        if (direction == Direction::server_to_ea) {
            EXPECT_EQ(seal_frame(keys, sequence, plaintext), frame);
        } else {
            EXPECT_EQ(open_frame(keys, frame), opened);
        }
    }
}

TEST(BridgeSealedFrame, EmptyPlaintextIsExactlyThirtyTwoBytesAndOpensEmpty) {
    const SessionKeys keys = sample_keys();
    const Bytes frame = seal_frame_as(keys, Direction::ea_to_server, 5, {});
    ASSERT_EQ(frame.size(), 32u);
    const auto opened = open_frame(keys, frame);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->sequence, 5u);
    EXPECT_TRUE(opened->plaintext.empty());
}

TEST(BridgeSealedFrame, ChangingAnyByteMakesTheFrameFailToOpen) {
    const SessionKeys keys = sample_keys();
    const Bytes frame = seal_frame_as(keys, Direction::ea_to_server, 9, as_bytes("A|REQ_ID=1|OK"));
    ASSERT_TRUE(open_frame(keys, frame));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        Bytes changed = frame;
        changed[i] ^= 0x01;
        EXPECT_FALSE(open_frame(keys, changed)) << "byte " << i;
    }
}

TEST(BridgeSealedFrame, RefusesShortFramesForeignIdsAndTheOtherDirection) {
    const SessionKeys keys = sample_keys();
    EXPECT_FALSE(open_frame(keys, Bytes(31, 0)));
    EXPECT_FALSE(open_frame(keys, Bytes{}));

    // A frame the server sealed cannot be played back to it.
    EXPECT_FALSE(open_frame(keys, seal_frame(keys, 1, as_bytes("N"))));

    SessionKeys other = keys;
    other.id[0] ^= 0xFF;
    EXPECT_FALSE(open_frame(keys, seal_frame_as(other, Direction::ea_to_server, 1, as_bytes("N"))));
}

TEST(BridgeSealedFrame, TheSequenceNumberChangesTheCiphertext) {
    const SessionKeys keys = sample_keys();
    const Bytes first = seal_frame(keys, 1, as_bytes("same text"));
    const Bytes second = seal_frame(keys, 2, as_bytes("same text"));
    EXPECT_FALSE(std::equal(first.begin() + 16, first.end() - 16, second.begin() + 16));
}

TEST(BridgeOpeningBlock, AMangledOrMisSizedBlockGivesNoSecret) {
    OpeningBlock block = make_opening_block();
    ASSERT_TRUE(opening_secret(ByteView(block)));
    EXPECT_NE(make_opening_block(), block);  // fresh nonce every time

    OpeningBlock mangled = block;
    mangled[40] ^= 0x80;
    EXPECT_FALSE(opening_secret(ByteView(mangled)));
    EXPECT_FALSE(opening_secret(ByteView(block).first(63)));
    EXPECT_FALSE(opening_secret(ByteView(Bytes(64, 0))));
}

TEST(BridgeOpeningBlock, TheSameBlockAlwaysGivesTheSameKeys) {
    const OpeningBlock block = make_opening_block();
    const auto secret = *opening_secret(ByteView(block));
    const SessionKeys keys = derive_session_keys(ByteView(block), secret);
    EXPECT_EQ(derive_session_keys(ByteView(block), secret), keys);
    EXPECT_NE(keys.enc_key, keys.mac_key);
}

}  // namespace
}  // namespace vostrel::bridge

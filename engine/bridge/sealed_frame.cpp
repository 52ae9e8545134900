#include "engine/bridge/sealed_frame.hpp"

#include <algorithm>
#include <cstring>

namespace vostrel::bridge {
namespace {

constexpr std::size_t kBlockSize = 32;

void put_u64_be(std::uint8_t* out, std::uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::uint64_t get_u64_be(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | in[i];
    return value;
}

}  // namespace

void apply_keystream(const SessionKeys& keys, Direction direction, std::uint64_t sequence,
                     std::span<std::uint8_t> data) {
    // enc_key (32) | direction (1) | sequence (8, BE) | block counter (4, BE)
    std::array<std::uint8_t, 45> input{};
    std::copy(keys.enc_key.begin(), keys.enc_key.end(), input.begin());
    input[32] = static_cast<std::uint8_t>(direction);
    put_u64_be(&input[33], sequence);

    std::uint32_t counter = 0;
    for (std::size_t offset = 0; offset < data.size(); offset += kBlockSize, ++counter) {
        input[41] = static_cast<std::uint8_t>(counter >> 24);
        input[42] = static_cast<std::uint8_t>(counter >> 16);
        input[43] = static_cast<std::uint8_t>(counter >> 8);
        input[44] = static_cast<std::uint8_t>(counter);
        const crypto::Sha256Digest block = crypto::sha256(ByteView(input));
        const std::size_t count = std::min(kBlockSize, data.size() - offset);
        for (std::size_t k = 0; k < count; ++k) data[offset + k] ^= block[k];
    }
}

FrameTag frame_tag(const SessionKeys& keys, Direction direction, ByteView frame_head) {
    Bytes message;
    message.reserve(frame_head.size() + 1);
    message.push_back(static_cast<std::uint8_t>(direction));
    message.insert(message.end(), frame_head.begin(), frame_head.end());
    const crypto::Sha256Digest mac = crypto::hmac_sha256(ByteView(keys.mac_key), ByteView(message));
    FrameTag tag{};
    std::copy_n(mac.begin(), tag.size(), tag.begin());
    return tag;
}

Bytes seal_frame_as(const SessionKeys& keys, Direction direction, std::uint64_t sequence,
                    ByteView plaintext) {
    const std::size_t n = plaintext.size();
    Bytes frame(protocol::kFrameOverhead + n);
    std::copy(keys.id.begin(), keys.id.end(), frame.begin());
    put_u64_be(&frame[protocol::kSessionIdSize], sequence);
    std::copy(plaintext.begin(), plaintext.end(), frame.begin() + protocol::kFrameHeaderSize);

    const std::span<std::uint8_t> body(frame.data() + protocol::kFrameHeaderSize, n);
    apply_keystream(keys, direction, sequence, body);

    const FrameTag tag = frame_tag(keys, direction, ByteView(frame.data(), protocol::kFrameHeaderSize + n));
    std::copy(tag.begin(), tag.end(), frame.begin() + static_cast<std::ptrdiff_t>(protocol::kFrameHeaderSize + n));
    return frame;
}

std::optional<OpenedFrame> open_frame_as(const SessionKeys& keys, Direction direction, ByteView frame) {
    if (frame.size() < protocol::kFrameOverhead) return std::nullopt;
    if (!std::equal(keys.id.begin(), keys.id.end(), frame.begin())) return std::nullopt;

    const std::size_t head_size = frame.size() - protocol::kTagSize;
    const FrameTag expected = frame_tag(keys, direction, frame.first(head_size));
    if (!crypto::equal_constant_time(ByteView(expected), frame.subspan(head_size))) return std::nullopt;

    OpenedFrame opened;
    opened.sequence = get_u64_be(frame.data() + protocol::kSessionIdSize);
    const ByteView ciphertext = frame.subspan(protocol::kFrameHeaderSize, head_size - protocol::kFrameHeaderSize);
    opened.plaintext.assign(ciphertext.begin(), ciphertext.end());
    apply_keystream(keys, direction, opened.sequence, opened.plaintext);
    return opened;
}

Bytes seal_frame(const SessionKeys& keys, std::uint64_t sequence, ByteView plaintext) {
    return seal_frame_as(keys, Direction::server_to_ea, sequence, plaintext);
}

std::optional<OpenedFrame> open_frame(const SessionKeys& keys, ByteView frame) {
    return open_frame_as(keys, Direction::ea_to_server, frame);
}

}  // namespace vostrel::bridge

#pragma once
// Sealed frames: every message of an open session travels as
//   session id (8) | sequence number, big-endian (8) | ciphertext (n) | tag (16).
// The ciphertext is the plaintext XORed with a SHA-256 keystream; the tag is
// the first 16 bytes of HMAC-SHA-256 over the frame before it. Both are keyed
// per session and per direction, so a frame cannot be sent back to its sender.
//
// This guards against replayed and altered frames on loopback. It does not
// hide traffic from someone who can read loopback: the session keys come from
// the opening block alone, which travels in the clear.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/crypto.hpp"
#include "engine/bridge/protocol_constants.hpp"

namespace vostrel::bridge {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using SessionId = std::array<std::uint8_t, protocol::kSessionIdSize>;
using FrameTag = std::array<std::uint8_t, protocol::kTagSize>;

struct SessionKeys {
    crypto::Sha256Digest enc_key{};
    crypto::Sha256Digest mac_key{};
    SessionId id{};
    friend bool operator==(const SessionKeys&, const SessionKeys&) = default;
};

enum class Direction : std::uint8_t {
    ea_to_server = protocol::kDirectionEaToServer,
    server_to_ea = protocol::kDirectionServerToEa,
};

struct OpenedFrame {
    std::uint64_t sequence = 0;
    Bytes plaintext;
    friend bool operator==(const OpenedFrame&, const OpenedFrame&) = default;
};

// XORs `data` in place with the keystream of (keys, direction, sequence).
void apply_keystream(const SessionKeys& keys, Direction direction, std::uint64_t sequence,
                     std::span<std::uint8_t> data);

// The tag over the frame bytes that precede it.
FrameTag frame_tag(const SessionKeys& keys, Direction direction, ByteView frame_head);

// Either side's sealing and opening; `direction` is the sender's.
Bytes seal_frame_as(const SessionKeys& keys, Direction direction, std::uint64_t sequence,
                    ByteView plaintext);
// Fails (nothing) on a frame shorter than 32 bytes, a foreign session id or a
// wrong tag. The tag is checked, in constant time, before anything is decrypted.
std::optional<OpenedFrame> open_frame_as(const SessionKeys& keys, Direction direction, ByteView frame);

// The server's side: it seals answers and opens the Expert Advisor's frames.
Bytes seal_frame(const SessionKeys& keys, std::uint64_t sequence, ByteView plaintext);
std::optional<OpenedFrame> open_frame(const SessionKeys& keys, ByteView frame);

}  // namespace vostrel::bridge

#pragma once
// The opening block and the session keys derived from it. Both ends compute
// the same keys from the 64-byte block the Expert Advisor sends to "/open":
//   block  = nonce (32 random bytes) | SHA-256(check label | nonce)
//   secret = SHA-256(secret label | nonce)
//   seed   = SHA-256(opening tag | secret | block)
//   enc_key = SHA-256(seed | 0x01), mac_key = SHA-256(seed | 0x02),
//   id = first 8 bytes of SHA-256(seed | 0x03)
// The secret cannot depend on the API key (the key only arrives inside the
// first frame), so anyone who reads loopback traffic can derive the keys too.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/bridge/sealed_frame.hpp"

namespace vostrel::bridge {

using OpeningBlock = std::array<std::uint8_t, protocol::kOpeningBlockSize>;

// A block with a fresh random nonce (the Expert Advisor's side).
OpeningBlock make_opening_block();
// The block for a given nonce; deterministic, for tests and stand-ins.
OpeningBlock opening_block_from_nonce(ByteView nonce32);

// The 32-byte opening secret, or nothing when the block's check half does
// not belong to its nonce (a mangled or foreign block).
std::optional<crypto::Sha256Digest> opening_secret(ByteView block);

SessionKeys derive_session_keys(ByteView block, const crypto::Sha256Digest& secret);

}  // namespace vostrel::bridge

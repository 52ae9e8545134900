#pragma once
// Hashes, MACs, random bytes and byte-text encodings, all done by libsodium.
// Byte input is taken as a span of bytes or as text (its UTF-8 bytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium/crypto_hash_sha256.h>

#include "core/result.hpp"

namespace vostrel::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

// The bytes of a text, without copying.
ByteView bytes_of(std::string_view text);

Sha256Digest sha256(ByteView data);
Sha256Digest sha256(std::string_view text);
Sha512Digest sha512(ByteView data);
Sha512Digest sha512(std::string_view text);

// SHA-256 over data that arrives in pieces. finish() hands back the digest and
// starts the object afresh, so it can hash the next message.
class Sha256 {
public:
    Sha256();
    Sha256& update(ByteView data);
    Sha256& update(std::string_view text);
    Sha256Digest finish();

private:
    crypto_hash_sha256_state state_{};
};

// HMAC-SHA-256; the key may have any length.
Sha256Digest hmac_sha256(ByteView key, ByteView message);
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);

// Compares without leaking where the first difference lies. Different lengths
// are unequal (the length itself is not treated as secret).
bool equal_constant_time(ByteView a, ByteView b);
bool equal_constant_time(std::string_view a, std::string_view b);

// From the operating system's cryptographic random source.
void random_fill(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t count);

// Lowercase hexadecimal, two digits per byte. Decoding takes either case and
// refuses anything else: an odd length, a stray character, spaces.
std::string hex_encode(ByteView data);
Result<Bytes> hex_decode(std::string_view hex);

// Standard Base64 with "=" padding, and the URL-safe alphabet without padding.
// Decoding is strict: wrong alphabet, wrong or missing padding, unused bits
// that are not zero and white space are all refused.
std::string base64_encode(ByteView data);
Result<Bytes> base64_decode(std::string_view text);
std::string base64url_encode(ByteView data);
Result<Bytes> base64url_decode(std::string_view text);

}  // namespace vostrel::crypto

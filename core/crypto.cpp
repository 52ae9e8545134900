#include "core/crypto.hpp"

#include <stdexcept>

#include <sodium.h>

namespace vostrel::crypto {
namespace {

// libsodium must be started once before use; a function-local static makes
// the first call thread-safe. It only fails when the library cannot run at
// all, which no caller could recover from.
void ensure_sodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) {
            throw std::runtime_error("The cryptography library libsodium could not start.");
        }
        return true;
    }();
    (void)ready;
}

Result<Bytes> decode_base64(std::string_view text, int variant) {
    ensure_sodium();
    Bytes out(text.size() / 4 * 3 + 3);
    std::size_t written = 0;
    // With no end pointer, libsodium refuses input it did not consume fully.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written,
                          nullptr, variant) != 0) {
        return fail("That text is not valid Base64.");
    }
    out.resize(written);
    return out;
}

std::string encode_base64(ByteView data, int variant) {
    ensure_sodium();
    std::string out(sodium_base64_encoded_len(data.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data.data(), data.size(), variant);
    out.pop_back();  // the terminating NUL libsodium writes
    return out;
}

}  // namespace

ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Sha256Digest sha256(ByteView data) {
    ensure_sodium();
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    return digest;
}

Sha256Digest sha256(std::string_view text) { return sha256(bytes_of(text)); }

Sha512Digest sha512(ByteView data) {
    ensure_sodium();
    Sha512Digest digest{};
    crypto_hash_sha512(digest.data(), data.data(), data.size());
    return digest;
}

Sha512Digest sha512(std::string_view text) { return sha512(bytes_of(text)); }

Sha256::Sha256() {
    ensure_sodium();
    crypto_hash_sha256_init(&state_);
}

Sha256& Sha256::update(ByteView data) {
    crypto_hash_sha256_update(&state_, data.data(), data.size());
    return *this;
}

Sha256& Sha256::update(std::string_view text) { return update(bytes_of(text)); }

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    crypto_hash_sha256_final(&state_, digest.data());
    crypto_hash_sha256_init(&state_);
    return digest;
}

Sha256Digest hmac_sha256(ByteView key, ByteView message) {
    ensure_sodium();
    // The streaming interface accepts a key of any length (a long key is
    // hashed first, as HMAC requires); the one-shot call wants exactly 32 bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, message.data(), message.size());
    Sha256Digest mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return mac;
}

Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
    return hmac_sha256(bytes_of(key), bytes_of(message));
}

bool equal_constant_time(ByteView a, ByteView b) {
    ensure_sodium();
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    return equal_constant_time(bytes_of(a), bytes_of(b));
}

void random_fill(std::span<std::uint8_t> out) {
    ensure_sodium();
    randombytes_buf(out.data(), out.size());
}

Bytes random_bytes(std::size_t count) {
    Bytes out(count);
    random_fill(out);
    return out;
}

std::string hex_encode(ByteView data) {
    ensure_sodium();
    std::string out(data.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data.data(), data.size());
    out.pop_back();  // the terminating NUL libsodium writes
    return out;
}

Result<Bytes> hex_decode(std::string_view hex) {
    ensure_sodium();
    if (hex.size() % 2 != 0) {
        return fail("That hexadecimal text has an odd number of digits.");
    }
    Bytes out(hex.size() / 2);
    std::size_t written = 0;
    // With no end pointer, libsodium refuses input it did not consume fully.
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &written,
                       nullptr) != 0 ||
        written != out.size()) {
        return fail("That text is not hexadecimal: it holds a character that is not a hex digit.");
    }
    return out;
}

std::string base64_encode(ByteView data) {
    return encode_base64(data, sodium_base64_VARIANT_ORIGINAL);
}

Result<Bytes> base64_decode(std::string_view text) {
    return decode_base64(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string base64url_encode(ByteView data) {
    return encode_base64(data, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

Result<Bytes> base64url_decode(std::string_view text) {
    return decode_base64(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

}  // namespace vostrel::crypto

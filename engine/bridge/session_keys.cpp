#include "engine/bridge/session_keys.hpp"

#include <algorithm>

namespace vostrel::bridge {
namespace {

crypto::Sha256Digest labelled_hash(std::string_view label, ByteView data) {
    crypto::Sha256 hash;
    return hash.update(label).update(data).finish();
}

crypto::Sha256Digest seed_with_suffix(const crypto::Sha256Digest& seed, std::uint8_t suffix) {
    crypto::Sha256 hash;
    const std::array<std::uint8_t, 1> tail{suffix};
    return hash.update(ByteView(seed)).update(ByteView(tail)).finish();
}

}  // namespace

OpeningBlock opening_block_from_nonce(ByteView nonce32) {
    OpeningBlock block{};
    const std::size_t count = std::min(nonce32.size(), protocol::kOpeningNonceSize);
    std::copy_n(nonce32.begin(), count, block.begin());
    const crypto::Sha256Digest check =
        labelled_hash(protocol::kOpeningCheckLabel, ByteView(block.data(), protocol::kOpeningNonceSize));
    std::copy(check.begin(), check.end(), block.begin() + protocol::kOpeningNonceSize);
    return block;
}

OpeningBlock make_opening_block() {
    std::array<std::uint8_t, protocol::kOpeningNonceSize> nonce{};
    crypto::random_fill(nonce);
    return opening_block_from_nonce(ByteView(nonce));
}

std::optional<crypto::Sha256Digest> opening_secret(ByteView block) {
    if (block.size() != protocol::kOpeningBlockSize) return std::nullopt;
    const ByteView nonce = block.first(protocol::kOpeningNonceSize);
    const crypto::Sha256Digest check = labelled_hash(protocol::kOpeningCheckLabel, nonce);
    if (!crypto::equal_constant_time(ByteView(check), block.subspan(protocol::kOpeningNonceSize))) {
        return std::nullopt;
    }
    return labelled_hash(protocol::kOpeningSecretLabel, nonce);
}

SessionKeys derive_session_keys(ByteView block, const crypto::Sha256Digest& secret) {
    crypto::Sha256 hash;
    const crypto::Sha256Digest seed =
        hash.update(protocol::kOpeningTag).update(ByteView(secret)).update(block).finish();

    SessionKeys keys;
    keys.enc_key = seed_with_suffix(seed, protocol::kSuffixEnc);
    keys.mac_key = seed_with_suffix(seed, protocol::kSuffixMac);
    const crypto::Sha256Digest id = seed_with_suffix(seed, protocol::kSuffixId);
    std::copy_n(id.begin(), keys.id.size(), keys.id.begin());
    return keys;
}

}  // namespace vostrel::bridge

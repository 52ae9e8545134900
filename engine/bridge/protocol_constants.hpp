#pragma once
// The fixed values of the bridge protocol that the server and the Expert
// Advisor (and the ea-sim stand-in) must share byte for byte. Changing any of
// them breaks every Expert Advisor in the field.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vostrel::bridge::protocol {

// Mixed into the greeting proof only: HMAC-SHA-256(key = SHA-256(api key),
// message = label || login || "\n" || server || "\n" || platform).
inline constexpr std::string_view kGreetingLabel = "CORVALE-HI";  // 10 bytes
static_assert(kGreetingLabel.size() == 10);

// Body of the answer to an accepted greeting.
inline constexpr std::string_view kGreetingAnswer = "ok";

// Opening block (64 bytes) sent at the head of POST "/open":
//   bytes  0..31  nonce N, fresh random bytes for every opening
//   bytes 32..63  check  = SHA-256(kOpeningCheckLabel || N)
// A block whose check half does not match is refused (400).
// Opening secret S = SHA-256(kOpeningSecretLabel || N).
// The secret is derived from the block alone (it cannot depend on the API key,
// which the opening frame carries), so a sealed session guards against replays
// and tampering, not against someone who can read loopback traffic.
inline constexpr std::size_t kOpeningBlockSize = 64;
inline constexpr std::size_t kOpeningNonceSize = 32;
inline constexpr std::string_view kOpeningCheckLabel = "CVCHECK1";   // 8 bytes
inline constexpr std::string_view kOpeningSecretLabel = "CVSECRT1";  // 8 bytes

// Session seed H = SHA-256(kOpeningTag || S || B).
inline constexpr std::string_view kOpeningTag = "CVO3";  // 4 bytes
static_assert(kOpeningTag.size() == 4);

// enc_key = SHA-256(H || kSuffixEnc), mac_key = SHA-256(H || kSuffixMac),
// id = first 8 bytes of SHA-256(H || kSuffixId).
inline constexpr std::uint8_t kSuffixEnc = 0x01;
inline constexpr std::uint8_t kSuffixMac = 0x02;
inline constexpr std::uint8_t kSuffixId = 0x03;

// Direction byte mixed into every frame's keystream and tag.
inline constexpr std::uint8_t kDirectionEaToServer = 0x45;  // 'E'
inline constexpr std::uint8_t kDirectionServerToEa = 0x53;  // 'S'

// Sealed frame layout: id (8) | sequence, big-endian (8) | ciphertext (n) | tag (16).
inline constexpr std::size_t kSessionIdSize = 8;
inline constexpr std::size_t kSequenceSize = 8;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kFrameHeaderSize = kSessionIdSize + kSequenceSize;
inline constexpr std::size_t kFrameOverhead = kFrameHeaderSize + kTagSize;  // 32

// First byte of an exchange plaintext on "/x".
inline constexpr char kPollByte = 'N';
inline constexpr char kReplyByte = 'A';

}  // namespace vostrel::bridge::protocol

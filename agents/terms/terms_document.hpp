#pragma once
// The one legal document the program carries, in the version compiled in.
// An acceptance counts only for this exact version.

#include <string>
#include <string_view>

namespace vostrel::terms {

inline constexpr std::string_view TERMS_VERSION = "2026-11-11";

// The Terms of Use and Risk Disclosure as Markdown (UTF-8).
extern const std::string_view TERMS_TEXT;

// SHA-256 of the UTF-8 bytes of `text`, as 64 lowercase hexadecimal digits;
// the acceptance record carries it to show which exact text was accepted.
std::string terms_digest(std::string_view text = TERMS_TEXT);

}  // namespace vostrel::terms

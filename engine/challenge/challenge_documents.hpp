#pragma once
// The two stored documents of a challenge, the rules and the progress:
// written compactly in a fixed key order, read strictly, and replaced whole
// by their defaults when anything in them cannot be read.

#include <string>
#include <string_view>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

std::string write_rules_document(const ChallengeRules& rules);
std::string write_state_document(const ChallengeState& state);

// Never fail: an unreadable document gives the default rules or state.
ChallengeRules read_rules_document(std::string_view text);
ChallengeState read_state_document(std::string_view text);

// A float as stored: shortest round trip with a fraction or an exponent
// ("10.0", "0.5", "1e-7", "1e21"); not finite as null.
std::string document_float(double value);

}  // namespace vostrel::challenge

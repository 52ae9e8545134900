#pragma once
// The request targets of the Expert Advisor's plain routes: the greeting
// with its key proof, and the poll of an outdated Expert Advisor.

#include <string>
#include <string_view>

namespace vostrel::ea_sim {

struct GreetingParams {
    std::string key;
    std::string login;
    std::string server;
    std::string platform;
    std::string chart;
    // An Expert Advisor without a key sends an empty proof.
    bool empty_proof = false;
};

// "/hello?login=...&server=...&platform=...&proof=...&chart=..."
std::string hello_target(const GreetingParams& params);

// "/next?account=...&chart=...&platform=...", as Expert Advisors before version 3 poll.
std::string outdated_poll_target(std::string_view login, std::string_view chart, std::string_view platform);

// application/x-www-form-urlencoded: letters, digits and "-._~" stay, every other byte is %XX.
std::string form_encode(std::string_view text);

}  // namespace vostrel::ea_sim

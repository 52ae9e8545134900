#pragma once
// Named places where a crash test can make the program fail on purpose.
//
// Points are armed two ways:
// - through the environment variable VOSTREL_FAULT_POINTS, read once per
//   process: a comma-separated list of names, each optionally followed by
//   ":kill". A plain name makes the point fail; "name:kill" makes the process
//   kill itself with SIGKILL there, as a power cut or a hard crash would.
// - in-process through arm()/ScopedArm, for unit tests: the point then fails.
// A failing point returns an error with the code "FAULT_INJECTED".

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vostrel::faults {

inline constexpr std::string_view env_var = "VOSTREL_FAULT_POINTS";
inline constexpr std::string_view injected_code = "FAULT_INJECTED";

enum class Action { fail, kill };

struct ArmedPoint {
    std::string name;
    Action action = Action::fail;
    friend bool operator==(const ArmedPoint&, const ArmedPoint&) = default;
};

// Reads the environment variable's form. Blank entries are skipped; an entry
// with an unknown ":action" is left out with a warning, so a typo never arms
// something unexpected.
std::vector<ArmedPoint> parse_armed_list(std::string_view text);

// Called by the code at the named place: nothing happens unless the point is
// armed. Does not return when the point is armed with the kill action.
Result<void> fault_point(std::string_view name);

// In-process arming for tests; the point fails until disarmed.
void arm(std::string_view name);
void disarm(std::string_view name);

// Arms a point for the lifetime of the object.
class ScopedArm {
public:
    explicit ScopedArm(std::string_view name);
    ~ScopedArm();
    ScopedArm(const ScopedArm&) = delete;
    ScopedArm& operator=(const ScopedArm&) = delete;

private:
    std::string name_;
};

}  // namespace vostrel::faults

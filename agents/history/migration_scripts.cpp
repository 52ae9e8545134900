#include "agents/history/migration_scripts.hpp"

#include <stdexcept>
#include <string>

namespace vostrel::history {

std::string_view migration_script(int step) {
    const auto first = migration_scripts_1_to_42();
    const auto second = migration_scripts_43_to_85();
    if (step >= 1 && step <= static_cast<int>(first.size())) return first[step - 1];
    const int later = step - static_cast<int>(first.size());
    if (later >= 1 && later <= static_cast<int>(second.size())) return second[later - 1];
    throw std::out_of_range("no history schema step " + std::to_string(step));
}

}  // namespace vostrel::history

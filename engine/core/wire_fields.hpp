#pragma once
// The "|"-separated fields of a stored command line, read back.

#include <string_view>
#include <vector>

namespace vostrel::engine {

// Every field, empty ones included: "A||B" gives "A", "", "B".
inline std::vector<std::string_view> wire_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace vostrel::engine

#include "app/command_line.hpp"

#include <charconv>

#include <fmt/format.h>

namespace vostrel::app {
namespace {

Result<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value == 0 || value > 65535) {
        return fail(fmt::format("--page-port needs a port number from 1 to 65535, not \"{}\".", text));
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<CommandLine> parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto next_value = [&]() -> Result<std::string_view> {
            if (i + 1 >= args.size()) return fail(fmt::format("{} needs a value.", arg));
            return args[++i];
        };
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--minimized") {
            line.minimized = true;
        } else if (arg == "--data-dir") {
            auto value = next_value();
            if (!value) return std::unexpected(value.error());
            if (value->empty()) return fail("--data-dir needs a folder.");
            line.data_dir = std::string(*value);
        } else if (arg == "--page-port") {
            auto value = next_value();
            if (!value) return std::unexpected(value.error());
            auto port = parse_port(*value);
            if (!port) return std::unexpected(port.error());
            line.page_port = *port;
        } else {
            return fail(fmt::format("Unknown argument \"{}\".", arg));
        }
    }
    return line;
}

}  // namespace vostrel::app

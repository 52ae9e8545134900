#include "core/command_args.hpp"

#include <fmt/format.h>

namespace vostrel {

Result<const json::Value*> ArgsReader::lookup(std::string_view key) const {
    if (payload_.is_null()) return nullptr;
    if (!payload_.is_object()) {
        return fail(invalid_args(
            key, fmt::format("command {} expected an object of arguments, found {}", command_,
                             json::found::of(payload_))));
    }
    const auto member = payload_.find(key);
    if (member == payload_.end()) return nullptr;
    return &*member;
}

std::string ArgsReader::invalid_args(std::string_view key, std::string_view reason) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::string ArgsReader::missing_key(std::string_view key) const {
    return fmt::format("command {} missing required key {}", command_, key);
}

}  // namespace vostrel

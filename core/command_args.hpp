#pragma once
// Decoding the arguments of a page command. The payload is a JSON object
// whose keys are the parameters' names; each parameter is read by the same
// value readers as the stored documents. A failure names the key and the
// command: "invalid args `slPoints` for command `place_order`: command
// place_order missing required key slPoints".

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json_schema.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace vostrel {

class ArgsReader {
public:
    // Keeps a reference to the payload, which must outlive the reader. A null
    // payload is a call without arguments; any other non-object payload fails
    // on the first parameter read.
    ArgsReader(std::string_view command, const json::Value& payload)
        : command_(command), payload_(payload) {}

    // Present and of the parameter's type; null is a value of the wrong type.
    template <class T>
    Result<T> required(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (*value == nullptr) return fail(invalid_args(key, missing_key(key)));
        return decode<T>(key, **value);
    }

    // Absent or null gives an empty optional; anything else must decode.
    template <class T>
    Result<std::optional<T>> optional(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (*value == nullptr || (*value)->is_null()) return std::optional<T>{};
        auto decoded = decode<T>(key, **value);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return std::optional<T>(std::move(*decoded));
    }

    std::string_view command() const { return command_; }

private:
    // The value under key, nullptr when absent.
    Result<const json::Value*> lookup(std::string_view key) const;
    std::string invalid_args(std::string_view key, std::string_view reason) const;
    std::string missing_key(std::string_view key) const;

    template <class T>
    Result<T> decode(std::string_view key, const json::Value& value) const {
        auto decoded = json::Codec<T>::from_value(value);
        if (!decoded) return fail(invalid_args(key, decoded.error().message));
        return std::move(*decoded);
    }

    std::string command_;
    const json::Value& payload_;
};

}  // namespace vostrel

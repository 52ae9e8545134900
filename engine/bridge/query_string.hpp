#pragma once
// Decodes a request's query string into the named parameters a route reads
// (application/x-www-form-urlencoded: "+" is a space, "%XX" a byte, invalid
// UTF-8 becomes U+FFFD). Other parameters are ignored; a named parameter
// given twice makes the query unreadable.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::bridge {

class QueryParams {
public:
    std::optional<std::string_view> get(std::string_view name) const;
    void set(std::string name, std::string value) { values_.insert_or_assign(std::move(name), std::move(value)); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

std::string form_decode(std::string_view text);

// Fails with the decoder's message, e.g. "duplicate field `login`".
Result<QueryParams> decode_query(std::string_view query, std::span<const std::string_view> names);

// The body of the 400 answer for an unreadable query.
std::string query_failure_text(const Error& error);

}  // namespace vostrel::bridge

#pragma once
// Errors are values: every operation that can fail returns Result<T>.

#include <expected>
#include <string>
#include <utility>

namespace vostrel {

// A failure as the trader reads it: a complete sentence, plus an upper
// snake-case reason code where a caller has to branch on the cause.
struct Error {
    std::string message;
    std::string code;  // empty when no caller needs to tell causes apart

    Error() = default;
    explicit Error(std::string sentence) : message(std::move(sentence)) {}
    Error(std::string reason_code, std::string sentence)
        : message(std::move(sentence)), code(std::move(reason_code)) {}

    bool has_code() const { return !code.empty(); }
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail("That file is empty.");` reads better than spelling out std::unexpected.
inline std::unexpected<Error> fail(std::string sentence) {
    return std::unexpected<Error>(Error(std::move(sentence)));
}
inline std::unexpected<Error> fail(std::string reason_code, std::string sentence) {
    return std::unexpected<Error>(Error(std::move(reason_code), std::move(sentence)));
}

}  // namespace vostrel

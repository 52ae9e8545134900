#pragma once
// What one read of the secret store found. Callers must tell "nothing is
// stored" from "the store could not be asked": only the first may lead to
// making a new secret.

#include <string>
#include <utility>

namespace vostrel::secrets {

class SecretRead {
public:
    enum class State { value, missing, unavailable };

    static SecretRead of(std::string value) { return {State::value, std::move(value)}; }
    static SecretRead missing() { return {State::missing, {}}; }
    // `reason` is a sentence for the user; it never holds a secret.
    static SecretRead unavailable(std::string reason) { return {State::unavailable, std::move(reason)}; }

    State state() const { return state_; }
    bool has_value() const { return state_ == State::value; }
    bool is_missing() const { return state_ == State::missing; }
    bool is_unavailable() const { return state_ == State::unavailable; }

    // The secret; only meaningful when has_value().
    const std::string& value() const { return has_value() ? text_ : empty(); }
    // Why the store could not be read; only meaningful when is_unavailable().
    const std::string& reason() const { return is_unavailable() ? text_ : empty(); }

    friend bool operator==(const SecretRead&, const SecretRead&) = default;

private:
    SecretRead(State state, std::string text) : state_(state), text_(std::move(text)) {}

    static const std::string& empty() {
        static const std::string nothing;
        return nothing;
    }

    State state_;
    std::string text_;
};

}  // namespace vostrel::secrets

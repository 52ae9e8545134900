#pragma once
// A mutex with its value inside that survives a holder's failure. A guard
// released while an exception that began during its hold is unwinding marks
// the mutex poisoned; the next taker clears the mark, runs the reset routine
// (if any) to bring the value to a safe state, records the recovery, and goes
// on with the value. Taking the lock never fails.

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/recovered_locks.hpp"

namespace vostrel {

// Readable name of a type, namespaces included ("std::optional<int>").
std::string demangled_type_name(const std::type_info& type);

template <class T>
class RecoveringMutex {
public:
    using Reset = std::function<void(T&)>;

    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              unwinding_at_lock_(other.unwinding_at_lock_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        ~Guard() {
            if (!owner_) return;
            // Only a failure that began while this guard was held poisons:
            // a guard taken inside a destructor during unwinding is clean.
            if (std::uncaught_exceptions() > unwinding_at_lock_) owner_->poisoned_ = true;
        }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class RecoveringMutex;
        explicit Guard(RecoveringMutex& owner)
            : owner_(&owner), lock_(owner.mutex_), unwinding_at_lock_(std::uncaught_exceptions()) {}

        RecoveringMutex* owner_;
        std::unique_lock<std::mutex> lock_;  // released after the poison mark is set
        int unwinding_at_lock_;
    };

    // The type name defaults to "Mutex<" + the guarded type's full name + ">".
    explicit RecoveringMutex(T value = T{}, Reset reset = {})
        : RecoveringMutex(std::move(value), "Mutex<" + demangled_type_name(typeid(T)) + ">", std::move(reset)) {}

    RecoveringMutex(T value, std::string type_name, Reset reset = {})
        : value_(std::move(value)),
          type_name_(std::move(type_name)),
          reset_(std::move(reset)),
          identity_(new_lock_identity()) {}

    RecoveringMutex(const RecoveringMutex&) = delete;
    RecoveringMutex& operator=(const RecoveringMutex&) = delete;

    // Blocks until the lock is free; recovers it when a failed holder left it poisoned.
    Guard lock(std::source_location where = std::source_location::current()) {
        Guard guard(*this);
        if (poisoned_) {
            poisoned_ = false;
            // A reset that throws poisons the lock again through the guard.
            if (reset_) reset_(value_);
            log_recovered_poisoned_lock(identity_, type_name_, where);
        }
        return guard;
    }

    // The key of this lock in the recovered-locks list.
    std::uint64_t identity() const { return identity_; }
    const std::string& type_name() const { return type_name_; }

private:
    std::mutex mutex_;
    T value_;
    bool poisoned_ = false;  // guarded by mutex_
    const std::string type_name_;
    const Reset reset_;
    const std::uint64_t identity_;
};

}  // namespace vostrel

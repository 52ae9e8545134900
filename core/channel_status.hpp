#pragma once
// What a receive can report besides a value; shared by the channels in core/.

#include <cstdint>

namespace vostrel {

// Nothing to hand out right now: a try-receive found nothing, the time ran
// out, or the caller's stop was requested.
struct Empty {
    friend bool operator==(Empty, Empty) = default;
};

// Every sender is gone and nothing is left to receive.
struct Closed {
    friend bool operator==(Closed, Closed) = default;
};

// The receiver fell so far behind that `skipped` items were dropped before it
// read them; the next receive continues with the oldest item still held.
struct Lagged {
    std::uint64_t skipped = 0;
    friend bool operator==(Lagged, Lagged) = default;
};

}  // namespace vostrel

// Control of the stand-in's performance counter, for tests of code that waits on it: held, the
// counter stands still (Sleep still sleeps) until the test moves it, so what happens before and
// after an interval is decided by the test, not by how busy the machine is.
#pragma once

#include <cstdint>

namespace z8::standin {

// Stops the counter at its current value.
void holdClock();
// Moves a held counter on by `nanoseconds`.
void advanceClock(std::int64_t nanoseconds);
// The counter runs with the system's monotonic clock again.
void releaseClock();

}  // namespace z8::standin

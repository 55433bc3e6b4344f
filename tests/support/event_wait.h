#pragma once

// Waiting on the toolkit's thread: the events run (windows deleted later included) while a test
// waits for what they bring about.

#include <chrono>
#include <functional>

namespace varnel::test {

// How long a wait lasts when nothing else is said: long enough for the web engine under load.
inline constexpr std::chrono::seconds kPatience{20};

// Runs the thread's events until `condition` holds or `timeout` has passed; answers the
// condition's last value.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kPatience);

}  // namespace varnel::test

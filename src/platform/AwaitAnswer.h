#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/Timer.h"

// Asks for something that is answered later (a page read) and serves events until the answer
// has come, the time limit has passed or `stop()` holds. An answer that comes too late is
// dropped.
template <typename T, typename Ask, typename Stop>
std::optional<T> awaitAnswer(Clock& clock, int limitMs, Ask ask, Stop stop) {
    struct Answer {
        bool arrived = false;
        std::optional<T> value;
    };
    auto answer = std::make_shared<Answer>();
    ask([answer](const std::optional<T>& value) {
        answer->arrived = true;
        answer->value = value;
    });
    clock.waitFor([&] { return answer->arrived || stop(); }, limitMs);
    // Moved out, as a page of member rows is large; a late answer only lands in the shared state.
    return std::move(answer->value);
}

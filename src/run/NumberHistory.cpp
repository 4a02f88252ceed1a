#include "run/NumberHistory.h"

#include <algorithm>

std::optional<std::size_t> NumberHistory::putFirst(const std::string& number) {
    std::optional<std::size_t> earlier;
    if (const auto found = std::find(numbers_.begin(), numbers_.end(), number);
        found != numbers_.end()) {
        earlier = static_cast<std::size_t>(found - numbers_.begin());
        numbers_.erase(found);
    }
    numbers_.insert(numbers_.begin(), number);
    if (const auto beyond = entryBeyond(numbers_.size())) {
        numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(*beyond));
    }
    return earlier;
}

std::optional<std::size_t> NumberHistory::entryBeyond(std::size_t count) {
    if (count > kLength) {
        return kLength;
    }
    return std::nullopt;
}

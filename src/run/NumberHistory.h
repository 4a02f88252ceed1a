#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The number box's history: the group numbers the start command was given, newest first. The
// lists of names and counts beside it are kept as long.
class NumberHistory {
public:
    static constexpr std::size_t kLength = 20;

    explicit NumberHistory(std::vector<std::string> numbers) : numbers_(std::move(numbers)) {}

    // Puts `number` first, where the start command leaves it, and returns where it stood before,
    // if it did: the same number is never listed twice.
    std::optional<std::size_t> putFirst(const std::string& number);
    const std::vector<std::string>& numbers() const { return numbers_; }

    // The entry a list of `count` entries loses after a start, so that the lists stay at most
    // kLength long; nothing for a list that is not longer.
    static std::optional<std::size_t> entryBeyond(std::size_t count);

private:
    std::vector<std::string> numbers_;
};

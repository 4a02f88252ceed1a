#include "tools/EmailMerge.h"

#include <cstring>

#include "tools/AddressText.h"

bool EmailMerge::add(std::string_view bytes, const Pause& pause) {
    bool going = true;
    forEachLine(bytes, [&](std::string_view line) {
        if (!line.empty()) {
            keep(line);
        }
        if (++sincePause_ == kLinesPerPause) {
            sincePause_ = 0;
            going = !pause || pause();
        }
        return going;
    });
    return going;
}

void EmailMerge::keep(std::string_view line) {
    const std::size_t hash = std::hash<std::string_view>{}(line);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].length != 0; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && slot.length == line.size() &&
            std::memcmp(merged_.data() + slot.offset, line.data(), line.size()) == 0) {
            ++removedCount_;
            return;
        }
    }
    slots_[i] = {hash, merged_.size(), line.size()};
    merged_.append(line);
    merged_ += "\r\n";
    ++mergedCount_;
    // Half full at most, so that a probe meets a free slot soon.
    if (static_cast<std::size_t>(mergedCount_) * 2 > slots_.size()) {
        grow();
    }
}

void EmailMerge::grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.length == 0) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (bigger[i].length != 0) {
            i = (i + 1) & mask;
        }
        bigger[i] = slot;
    }
    slots_.swap(bigger);
}

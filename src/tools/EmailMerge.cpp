/*
 * Merges the lines of several inputs into one text and drops repeats. add passes the non-empty
 * lines to keep, which looks them up by hash and appends new ones to merged_. The table holds
 * offsets into merged_, so that text may grow at its end but must not be rearranged.
 */
#include "tools/EmailMerge.h"

#include <cstring>
#include <limits>

#include "tools/AddressText.h"

bool EmailMerge::add(std::string_view bytes, const Pause& pause) {
    bool going = true;
    forEachLine(bytes, [&](std::string_view line) {
        if (!line.empty()) {
            keep(line);
        }
        // The counter outlives the call, so short files add up: 1000 lines in one and 24 in the
        // next reach a pause.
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
    // The top bits choose the shard and the low bits the slot, so the two stay independent.
    constexpr int kShardShift = std::numeric_limits<std::size_t>::digits - 8;
    Shard& shard = shards_[hash >> kShardShift];
    // Masking needs a bucket count that is a power of two: 16 at first, doubled by grow.
    const std::size_t mask = shard.buckets.size() - 1;
    std::size_t i = hash & mask;
    for (; shard.buckets[i].length != 0; i = (i + 1) & mask) {
        const Slot& slot = shard.buckets[i];
        if (slot.hash == hash && slot.length == line.size() &&
            std::memcmp(merged_.data() + slot.offset, line.data(), line.size()) == 0) {
            ++removedCount_;
            return;
        }
    }
    shard.buckets[i] = {hash, merged_.size(), line.size()};
    merged_.append(line);
    merged_ += "\r\n";
    ++mergedCount_;
    // Half full at most, so that a probe meets a free slot soon.
    if (++shard.used * 2 > shard.buckets.size()) {
        // With 16 buckets the 9th line gives 18 > 16 and doubles them to 32.
        grow(shard);
    }
}

void EmailMerge::grow(Shard& shard) {
    std::vector<Slot> bigger(shard.buckets.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : shard.buckets) {
        if (slot.length == 0) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (bigger[i].length != 0) {
            i = (i + 1) & mask;
        }
        bigger[i] = slot;
    }
    shard.buckets.swap(bigger);
}

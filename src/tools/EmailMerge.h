#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Merges address files into one list that holds each distinct non-empty line once, at the place
// where it first appeared, and counts the lines kept and the repeats dropped. Lines are read as
// forEachLine reads them and compared byte for byte, so letter case and blanks count.
class EmailMerge {
public:
    // Called every kLinesPerPause lines; the merge stops when it returns false.
    using Pause = std::function<bool()>;
    static constexpr std::size_t kLinesPerPause = 1024;

    // Makes room for a merged text of `bytes`, so that it never has to be copied mid-merge.
    void reserve(std::size_t bytes) { merged_.reserve(bytes); }

    // Adds the lines of one file's bytes; false when `pause` stopped it part-way.
    bool add(std::string_view bytes, const Pause& pause = {});

    // Each kept line followed by CR LF, nothing else; empty when nothing was kept.
    const std::string& text() const { return merged_; }
    std::int32_t mergedCount() const { return mergedCount_; }
    std::int32_t removedCount() const { return removedCount_; }

private:
    // A kept line, found in merged_ by its offset, so the table needs no copy of it. Length 0
    // marks a free slot, as an empty line is never kept.
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    struct Shard {
        std::vector<Slot> buckets = std::vector<Slot>(16);
        std::size_t used = 0;
    };

    void keep(std::string_view line);
    static void grow(Shard& shard);

    std::string merged_;
    // The lines are spread over many small tables by their hash, so that no single growth of a
    // table holds up the merge for long.
    std::array<Shard, 256> shards_;
    std::size_t sincePause_ = 0;
    std::int32_t mergedCount_ = 0;
    std::int32_t removedCount_ = 0;
};

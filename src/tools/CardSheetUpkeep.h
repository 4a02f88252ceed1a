#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Timer.h"
#include "results/ResultStore.h"
#include "results/ResultWriter.h"

// Keeps the card folder's sheets up to date while the program waits for a group's page: about
// once a second a pass over the folder gives every card file its two sheets, one file per turn of
// the event loop, so that the window never waits for it. A sheet that already holds its bytes is
// not written again, so an unchanged folder is only read. In the staged variant the sheets are
// written with the lists, and the pass only gives them their ".xls" names.
class CardSheetUpkeep {
public:
    static constexpr int kPassEveryMs = 1000;

    // `wanted` says whether passes should run now; it is asked before every step, and a pass
    // that is no longer wanted stops at once. Its timer then stops too, until the next poke.
    CardSheetUpkeep(std::string appFolder, ScanVariant variant, std::string mailSuffix,
                    Clock& clock, std::function<bool()> wanted);

    // Begins a pass at once when one is wanted and none is going, and keeps passing while they
    // are wanted.
    void poke();
    bool passing() const { return pass_.has_value(); }
    // Passes finished since the upkeep was made.
    int passesDone() const { return passesDone_; }

private:
    void tick();
    void beginPass();
    void endPass();

    std::string appFolder_;
    ScanVariant variant_;
    std::string mailSuffix_;
    std::function<bool()> wanted_;
    std::optional<CardFolderPass> pass_;
    std::unique_ptr<Timer> timer_;
    int passesDone_ = 0;
};

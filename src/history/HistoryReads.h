#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "history/LatestRead.h"
#include "history/MemberHistory.h"
#include "platform/Result.h"

// The latest read of each group in the store of a folder, kept apart from the runs: one row a
// group, replaced by each read of it, which no query of the runs, changes, figures or members
// reads. Errors are HistoryError codes.

// Keeps what came of a read of the group at local time `when` in place of the group's read
// before, in a transaction of its own, with the group's latest complete run as the store holds it
// by then. Only a group with a complete run in the store keeps one: any other read writes
// nothing, and a read that did not work never makes a store where there was none. A damaged store
// is set aside as a save of a run sets it aside, with the same errors; on a disk with less than 1
// MiB free nothing is written, and the error is HistoryError::Full.
Result<LatestReadKept> keepLatestRead(const std::string& folder, const std::string& groupNumber,
                                      const std::string& groupName, const std::tm& when,
                                      const ReadOutcome& outcome,
                                      const HistoryOptions& options = {});

// The latest read of every group the store kept one of, in no order; none where there is no store
// yet.
Result<std::vector<LatestRead>> latestReads(const std::string& folder,
                                            const HistoryOptions& options = {});

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "members/GroupRoles.h"
#include "run/Progress.h"

// A box's worth of text for the user.
struct RunMessage {
    std::string text;
    std::string caption;
    bool operator==(const RunMessage&) const = default;
};

// How a run ended, as the user is told: once its files are written, or once it is clear that it
// writes none.
struct RunReport {
    enum class Outcome {
        Complete,       // every member the page showed was read and written
        CutShort,       // fewer members than the page showed: written, or the earlier files kept
        Refused,        // the member service would not give the members; nothing written
        GroupSwitched,  // the page moved to another group during the wait; nothing written
    };
    Outcome outcome = Outcome::Complete;
    RunMessage message;
    // The group's result files this run wrote, UTF-8 paths in the order they were written.
    std::vector<std::string> filesWritten;
    // The group's earlier files were left as they were.
    bool earlierKept = false;
};

// What a run tells whoever shows it. Each may be empty; none is called from inside another.
struct RunNotices {
    std::function<void(const Progress&)> progress;
    // Something the user must know before the run can go on (a start command that lacks a login
    // or a group number).
    std::function<void(const RunMessage&)> message;
    // The run has ended. The run waits in its Reporting stage until reportClosed() says that the
    // report was read.
    std::function<void(const RunReport&)> report;
    // A line for the program's log: what the run decided and why.
    std::function<void(const std::string&)> log;
    // The page's group list changed what the run knows of the account's role in its groups.
    std::function<void(const GroupRoles&)> rolesChanged;
};

#include "history/MemberHistory.h"

#include <utility>

#include "history/HistoryRows.h"

using historyrows::storeIn;

MemberHistory::MemberHistory(std::string folder, HistoryOptions options)
    : folder_(std::move(folder)), options_(options) {}

std::string MemberHistory::path() const {
    return storeIn(folder_, options_).path();
}

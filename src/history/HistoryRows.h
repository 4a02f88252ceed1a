#pragma once

// The store's rows as the history's jobs share them: the queries' pieces, the values read from a
// row, the runs and spans of a group. For the history's own files only.

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "history/HistoryStore.h"
#include "history/MemberHistory.h"

namespace historyrows {

// Groups as the history lists them: by name, then number.
template <typename Group>
void sortByNameThenNumber(std::vector<Group>& groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return std::tie(a.name, a.number) < std::tie(b.name, b.number);
    });
}

HistoryStore storeIn(const std::string& folder, const HistoryOptions& options);

// What a query reads from the folder's store: `read` gives it on a connection to the store,
// or the query's own error. A store that is not there yet, or holds no tables, holds nothing
// and gives `empty` without being made. Once a statement has failed, the store's error is the
// answer, whatever `read` gave.
template <typename T, typename Read>
Result<T> readStore(const std::string& folder, const HistoryOptions& options, Read&& read,
                    Result<T> empty = T()) {
    const HistoryStore store = storeIn(folder, options);
    if (!store.exists()) {
        return empty;
    }
    std::optional<Result<T>> got;
    const Result<void> done = store.read([&](HistorySession& session) -> Result<void> {
        got.emplace(read(session));
        return {};
    });
    if (!done) {
        return done.error();
    }
    return got ? std::move(*got) : std::move(empty);
}

// A span's member values, from spans as "s" with the texts it refers to.
constexpr const char* kSpanColumns = "s.number, s.nick, s.card, tj.text, ts.text, tl.text, tr.text";

constexpr const char* kSpansWithTexts =
    " FROM spans s JOIN texts tj ON tj.id = s.joined JOIN texts ts ON ts.id = s.last_spoke"
    " JOIN texts tl ON tl.id = s.level JOIN texts tr ON tr.id = s.role";

// The spans that began in a run of the group bound first.
constexpr const char* kSpansOfGroup = "s.first_run IN (SELECT id FROM runs WHERE group_id = ?)";

constexpr const char* kSpanOrder = " ORDER BY s.first_run, s.seq";

QString qstr(const std::string& text);
std::string text(const QVariant& value);
QVariant numberValue(const std::string& number);
constexpr const char* kNumberOfText =
    "CASE WHEN number GLOB '[1-9]*' AND number NOT GLOB '*[^0-9]*' AND length(number) <= 18"
    " THEN CAST(number AS INTEGER) ELSE number END";

// A span as its key: its first run and its place among that run's new spans.
struct SpanKey {
    qint64 firstRun = 0;
    qint64 seq = 0;
};

struct OpenSpan {
    SpanKey key;
    const SnapshotMember* member = nullptr;
};

HistoryRun runFrom(const QSqlQuery& query, int at, const std::string& groupNumber);
SnapshotMember memberFrom(const QSqlQuery& query, int at);
std::optional<qint64> groupId(HistorySession& session, const std::string& groupNumber);
std::optional<HistoryRun> latestRun(HistorySession& session, qint64 group,
                                    const std::string& groupNumber);
MemberSnapshot membersFromText(std::string_view all);
// The members the group's latest run saw, with the keys of their open spans.
struct LatestMembers {
    MemberSnapshot members;
    std::vector<SpanKey> spanKeys;
};

std::optional<LatestMembers> latestMembers(HistorySession& session, qint64 group);
MemberSnapshot latestMembersAtOnce(HistorySession& session, qint64 group);
std::vector<std::string> latestNumbers(HistorySession& session, qint64 group);
std::unordered_map<qint64, std::string> textsById(HistorySession& session);
std::vector<MembersAlike> latestAlike(HistorySession& session, qint64 group,
                                      const std::unordered_map<qint64, std::string>& texts);
std::optional<MemberSnapshot> spansWhere(HistorySession& session, const char* condition,
                                         std::initializer_list<QVariant> values);
std::optional<MemberSnapshot> membersAt(HistorySession& session, qint64 group, qint64 run);
std::optional<MemberSnapshot> differingIn(HistorySession& session, qint64 group, qint64 seen,
                                          qint64 other);
HistoryComparison compared(std::optional<HistoryRun> base, const MemberSnapshot& from,
                           const MemberSnapshot& to);
struct StoredRun {
    HistoryRun run;
    qint64 group = 0;
};

std::optional<StoredRun> storedRun(HistorySession& session, std::int64_t runId);
// A span as the store keeps it.
struct StoredSpan {
    SnapshotMember member;
    qint64 group = 0;
    qint64 firstRun = 0;
    std::optional<qint64> untilRun;
};

std::optional<std::vector<StoredSpan>> storedSpans(HistorySession& session, const char* condition,
                                                   std::initializer_list<QVariant> values);
std::vector<std::vector<MemberChange>> changesOfRuns(const std::vector<StoredSpan>& spans,
                                                     const std::vector<qint64>& runIds);
std::vector<RunFigures> figuresOf(HistorySession& session, qint64 group,
                                  const std::string& groupNumber);
std::vector<qint64> idsOf(const std::vector<RunFigures>& runs);

}  // namespace historyrows

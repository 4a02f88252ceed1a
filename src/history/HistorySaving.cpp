// Saving a run, and the comparison with the group's latest run.
#include "history/HistoryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "history/HistoryStore.h"
#include "platform/CalendarText.h"

using namespace historyrows;

namespace {

// Keeps the member's nick and card among the names a search reads.
void addNames(HistorySession& session, QSqlQuery& insert, const SnapshotMember& member) {
    for (const std::string* name : {&member.nick, &member.card}) {
        if (!name->empty()) {
            session.run(insert, {qstr(*name), numberValue(member.number)});
        }
    }
}

// The ids of the texts in the store, loaded once for a save, which adds those it needs.
class TextIds {
public:
    explicit TextIds(HistorySession& session)
        : session_(session), insert_(session.prepare("INSERT INTO texts (text) VALUES (?)")) {
        auto query = session.run("SELECT id, text FROM texts", {});
        while (query && query->next()) {
            ids_.emplace(text(query->value(1)), query->value(0).toLongLong());
        }
    }

    // Nothing once the session has failed.
    QVariant of(const std::string& value) {
        if (const auto found = ids_.find(value); found != ids_.end()) {
            return found->second;
        }
        if (!insert_ || !session_.run(*insert_, {qstr(value)})) {
            return {};
        }
        const qint64 id = insert_->lastInsertId().toLongLong();
        ids_.emplace(value, id);
        return id;
    }

private:
    HistorySession& session_;
    std::optional<QSqlQuery> insert_;
    std::unordered_map<std::string, qint64> ids_;
};

// Adds the run and its members' spans within the store's transaction, and tells `saved` of them;
// they count only once the store has committed the transaction.
Result<void> saveInto(HistorySession& session, const std::string& groupNumber,
                      const std::string& groupName, const std::string& time,
                      const MemberSnapshot& members, SavedRun& saved) {
    std::optional<qint64> group = groupId(session, groupNumber);
    if (group) {
        session.run("UPDATE groups SET name = ? WHERE id = ?", {qstr(groupName), *group});
    } else if (auto inserted = session.run("INSERT INTO groups (number, name) VALUES (?, ?)",
                                           {qstr(groupNumber), qstr(groupName)})) {
        group = inserted->lastInsertId().toLongLong();
    }
    std::optional<HistoryRun> previous;
    std::optional<LatestMembers> latest;
    std::optional<qint64> runId;
    HistoryComparison comparison;
    if (group) {
        previous = latestRun(session, *group, groupNumber);
        latest = latestMembers(session, *group);
    }
    if (group && latest) {
        comparison = compared(previous, latest->members, members);
        const bool counted = comparison.base.has_value();
        const auto count = [counted](int n) { return counted ? QVariant(n) : QVariant(); };
        if (auto inserted = session.run(
                "INSERT INTO runs (group_id, ran_at, group_name, members_read, joined_count,"
                " left_count, renamed_count) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {*group, qstr(time), qstr(groupName), static_cast<int>(members.size()),
                 count(comparison.counts.joined), count(comparison.counts.left),
                 count(comparison.counts.renamed)})) {
            runId = inserted->lastInsertId().toLongLong();
        }
    }
    if (session.ok() && group && latest && runId) {
        std::unordered_map<std::string_view, OpenSpan> open;
        open.reserve(latest->members.size());
        for (std::size_t i = 0; i < latest->members.size(); ++i) {
            open.emplace(latest->members[i].number,
                         OpenSpan{latest->spanKeys[i], &latest->members[i]});
        }
        auto close =
            session.prepare("UPDATE spans SET until_run = ? WHERE first_run = ? AND seq = ?");
        auto insert = session.prepare(
            "INSERT INTO spans (first_run, seq, number, nick, card, joined, last_spoke, level,"
            " role) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        TextIds texts(session);
        qint64 seq = 0;
        auto name = session.prepare("INSERT OR IGNORE INTO names (name, number) VALUES (?, ?)");
        for (const SnapshotMember& m : members) {
            if (!close || !insert || !name || !session.ok()) {
                break;
            }
            bool sameNames = false;
            const auto found = open.find(m.number);
            if (found != open.end()) {
                const SnapshotMember& before = *found->second.member;
                const bool same = before == m;
                sameNames = before.nick == m.nick && before.card == m.card;
                const SpanKey span = found->second.key;
                open.erase(found);
                if (same) {
                    continue;
                }
                session.run(*close, {*runId, span.firstRun, span.seq});
            }
            session.run(*insert, {*runId, seq++, numberValue(m.number), qstr(m.nick), qstr(m.card),
                                  texts.of(m.joined), texts.of(m.lastSpoke), texts.of(m.level),
                                  texts.of(m.role)});
            if (!sameNames) {
                addNames(session, *name, m);
            }
        }
        // Whoever is still open was not seen by this run.
        for (const auto& [number, span] : open) {
            (void)number;
            if (!close || !session.ok()) {
                break;
            }
            session.run(*close, {*runId, span.key.firstRun, span.key.seq});
        }
    }
    if (!session.ok()) {
        return {};
    }
    if (!runId || !latest) {
        return Error(HistoryError::Sqlite, "no run was added");
    }
    saved.run = HistoryRun{*runId, groupNumber, groupName, time, static_cast<int>(members.size())};
    saved.comparison = std::move(comparison);
    return {};
}

}  // namespace

Result<HistoryComparison> MemberHistory::compareWithLatestRun(const std::string& groupNumber,
                                                              const MemberSnapshot& members) const {
    return readStore<HistoryComparison>(
        folder_, options_, [&](HistorySession& session) -> Result<HistoryComparison> {
            const std::optional<qint64> group = groupId(session, groupNumber);
            if (!group) {
                return HistoryComparison();
            }
            std::optional<HistoryRun> previous = latestRun(session, *group, groupNumber);
            const std::optional<LatestMembers> latest = latestMembers(session, *group);
            if (!session.ok() || !latest) {
                return HistoryComparison();
            }
            return compared(std::move(previous), latest->members, uniqueMembers(members));
        });
}

Result<SavedRun> MemberHistory::saveRun(const std::string& groupNumber,
                                        const std::string& groupName, const std::tm& when,
                                        const MemberSnapshot& members) {
    const MemberSnapshot unique = uniqueMembers(members);
    const std::string time = secondsText(when);
    SavedRun saved;
    const HistoryStore store = storeIn(folder_, options_);
    const Result<StoreWritten> written = store.write(when, [&](HistorySession& session) {
        return saveInto(session, groupNumber, groupName, time, unique, saved);
    });
    if (!written) {
        return written.error();
    }
    saved.setAsideAs = written->setAsideAs;
    return saved;
}

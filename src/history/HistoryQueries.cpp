// What the history reads back: its groups, runs, members, changes and figures.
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

using namespace historyrows;

Result<std::vector<HistoryGroup>> MemberHistory::groups() const {
    using Groups = std::vector<HistoryGroup>;
    return readStore<Groups>(folder_, options_, [](HistorySession& session) -> Result<Groups> {
        Groups groups;
        auto query = session.run(
            "SELECT g.number, r.id, r.ran_at, r.group_name, r.members_read"
            " FROM runs r JOIN groups g ON g.id = r.group_id ORDER BY g.id, r.id",
            {});
        while (query && query->next()) {
            const std::string number = text(query->value(0));
            if (groups.empty() || groups.back().number != number) {
                groups.push_back({number, {}, {}});
            }
            HistoryGroup& group = groups.back();
            group.runs.push_back(runFrom(*query, 1, number));
            group.name = group.runs.back().groupName;
        }
        if (query && query->lastError().isValid()) {
            session.fail(query->lastError());
        }
        sortByNameThenNumber(groups);
        return groups;
    });
}

Result<MemberSnapshot> MemberHistory::membersOf(std::int64_t runId) const {
    return readStore<MemberSnapshot>(
        folder_, options_,
        [runId](HistorySession& session) -> Result<MemberSnapshot> {
            const std::optional<StoredRun> run = storedRun(session, runId);
            if (!session.ok()) {
                return MemberSnapshot();
            }
            if (!run) {
                return Error(HistoryError::NoSuchRun);
            }
            return membersAt(session, run->group, run->run.id).value_or(MemberSnapshot());
        },
        Error(HistoryError::NoHistory));
}

Result<HistoryComparison> MemberHistory::changesBetween(std::int64_t fromRunId,
                                                        std::int64_t toRunId) const {
    return readStore<HistoryComparison>(
        folder_, options_,
        [&](HistorySession& session) -> Result<HistoryComparison> {
            const std::optional<StoredRun> from = storedRun(session, fromRunId);
            const std::optional<StoredRun> to = storedRun(session, toRunId);
            if (!session.ok()) {
                return HistoryComparison();
            }
            if (!from || !to || from->group != to->group) {
                return Error(HistoryError::UnknownRuns);
            }
            const std::optional<MemberSnapshot> before =
                differingIn(session, from->group, fromRunId, toRunId);
            const std::optional<MemberSnapshot> after =
                differingIn(session, to->group, toRunId, fromRunId);
            if (!before || !after) {
                return HistoryComparison();
            }
            return compared(from->run, *before, *after);
        },
        Error(HistoryError::NoHistory));
}

Result<std::vector<RunFigures>> MemberHistory::runFigures(const std::string& groupNumber) const {
    using Figures = std::vector<RunFigures>;
    return readStore<Figures>(folder_, options_, [&](HistorySession& session) -> Result<Figures> {
        const std::optional<qint64> group = groupId(session, groupNumber);
        return group ? figuresOf(session, *group, groupNumber) : Figures();
    });
}

Result<std::vector<GroupLatest>> MemberHistory::latestOfEveryGroup() const {
    Result<std::vector<GroupSpanChanges>> groups = changesWithin({}, {});
    if (!groups) {
        return groups.error();
    }
    std::vector<GroupLatest> latest;
    latest.reserve(groups->size());
    for (GroupSpanChanges& group : groups.value()) {
        latest.push_back(std::move(group.latest));
    }
    return latest;
}

Result<std::vector<GroupOutline>> MemberHistory::outlineOfEveryGroup() const {
    using Outlines = std::vector<GroupOutline>;
    return readStore<Outlines>(folder_, options_, [](HistorySession& session) -> Result<Outlines> {
        Outlines groups;
        std::vector<qint64> ids;
        auto query = session.run("SELECT id, number FROM groups ORDER BY id", {});
        while (query && query->next()) {
            ids.push_back(query->value(0).toLongLong());
            groups.emplace_back().number = text(query->value(1));
        }
        const std::unordered_map<qint64, std::string> texts = textsById(session);
        for (std::size_t i = 0; i < ids.size() && session.ok(); ++i) {
            GroupOutline& group = groups[i];
            group.runs = figuresOf(session, ids[i], group.number);
            if (!group.runs.empty()) {
                group.name = group.runs.back().run.groupName;
            }
            group.numbers = latestNumbers(session, ids[i]);
            group.alike = latestAlike(session, ids[i], texts);
        }
        sortByNameThenNumber(groups);
        return groups;
    });
}

Result<std::vector<GroupSpanChanges>> MemberHistory::changesWithin(const std::string& from,
                                                                   const std::string& to) const {
    using Spans = std::vector<GroupSpanChanges>;
    return readStore<Spans>(folder_, options_, [&](HistorySession& session) -> Result<Spans> {
        Spans groups;
        std::vector<qint64> ids;
        auto query = session.run("SELECT id, number FROM groups ORDER BY id", {});
        while (query && query->next()) {
            ids.push_back(query->value(0).toLongLong());
            groups.emplace_back().latest.number = text(query->value(1));
        }
        for (std::size_t i = 0; i < ids.size() && session.ok(); ++i) {
            GroupLatest& latest = groups[i].latest;
            latest.runs = figuresOf(session, ids[i], latest.number);
            if (!latest.runs.empty()) {
                latest.name = latest.runs.back().run.groupName;
            }
            latest.members = latestMembersAtOnce(session, ids[i]);
            std::vector<std::vector<MemberChange>> changes(latest.runs.size());
            const auto within = [&](const RunFigures& run) {
                return run.run.time > from && run.run.time <= to;
            };
            const auto first = std::find_if(latest.runs.begin(), latest.runs.end(), within);
            const auto last = std::find_if(latest.runs.rbegin(), latest.runs.rend(), within);
            if (first != latest.runs.end()) {
                // The changes of run R lie between the spans that end at R and those that begin
                // there, so these spans are all the span's runs need.
                const auto spans = storedSpans(
                    session,
                    "s.first_run IN (SELECT id FROM runs WHERE group_id = ?) AND"
                    " (s.first_run BETWEEN ? AND ? OR s.until_run BETWEEN ? AND ?)",
                    {ids[i], static_cast<qint64>(first->run.id), static_cast<qint64>(last->run.id),
                     static_cast<qint64>(first->run.id), static_cast<qint64>(last->run.id)});
                if (!spans) {
                    return groups;
                }
                changes = changesOfRuns(*spans, idsOf(latest.runs));
            }
            for (std::size_t r = 0; r < latest.runs.size(); ++r) {
                groups[i].runs.push_back({latest.runs[r], within(latest.runs[r])
                                                              ? std::move(changes[r])
                                                              : std::vector<MemberChange>()});
            }
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [](const GroupSpanChanges& a, const GroupSpanChanges& b) {
                             return std::tie(a.latest.name, a.latest.number) <
                                    std::tie(b.latest.name, b.latest.number);
                         });
        return groups;
    });
}

Result<std::vector<RunChanges>> MemberHistory::groupHistory(const std::string& groupNumber) const {
    using History = std::vector<RunChanges>;
    return readStore<History>(folder_, options_, [&](HistorySession& session) -> Result<History> {
        History history;
        const std::optional<qint64> group = groupId(session, groupNumber);
        if (!group) {
            return history;
        }
        std::vector<RunFigures> figures = figuresOf(session, *group, groupNumber);
        const auto spans = storedSpans(session, kSpansOfGroup, {*group});
        if (!spans || !session.ok()) {
            return history;
        }
        std::vector<std::vector<MemberChange>> changes = changesOfRuns(*spans, idsOf(figures));
        for (std::size_t i = 0; i < figures.size(); ++i) {
            history.push_back({std::move(figures[i]), std::move(changes[i])});
        }
        return history;
    });
}

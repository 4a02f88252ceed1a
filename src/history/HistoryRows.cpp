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

namespace historyrows {

QString qstr(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

// A member number as the store keeps it: an integer where the text is one written the usual way
// (no sign, no leading zero, at most 18 digits), which reads back as the same text; the text
// itself otherwise. kNumberOfText does the same in SQL.
QVariant numberValue(const std::string& number) {
    const bool usual =
        !number.empty() && number.size() <= 18 && number[0] >= '1' && number[0] <= '9' &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    return usual ? QVariant(static_cast<qlonglong>(std::stoll(number))) : QVariant(qstr(number));
}

HistoryRun runFrom(const QSqlQuery& query, int at, const std::string& groupNumber) {
    HistoryRun run;
    run.id = query.value(at).toLongLong();
    run.time = text(query.value(at + 1));
    run.groupName = text(query.value(at + 2));
    run.membersRead = query.value(at + 3).toInt();
    run.groupNumber = groupNumber;
    return run;
}

SnapshotMember memberFrom(const QSqlQuery& query, int at) {
    return {text(query.value(at)),     text(query.value(at + 1)), text(query.value(at + 2)),
            text(query.value(at + 3)), text(query.value(at + 4)), text(query.value(at + 5)),
            text(query.value(at + 6))};
}

// The group's id, or nothing when the store has no run of it.
std::optional<qint64> groupId(HistorySession& session, const std::string& groupNumber) {
    const auto id = session.value("SELECT id FROM groups WHERE number = ?", {qstr(groupNumber)});
    return id ? std::optional<qint64>(id->toLongLong()) : std::nullopt;
}

std::optional<HistoryRun> latestRun(HistorySession& session, qint64 group,
                                    const std::string& groupNumber) {
    auto query = session.run(
        "SELECT id, ran_at, group_name, members_read FROM runs WHERE group_id = ?"
        " ORDER BY id DESC LIMIT 1",
        {group});
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return runFrom(*query, 0, groupNumber);
}

// The members of a text of records split by char(30), each of seven fields split by char(31).
MemberSnapshot membersFromText(std::string_view all) {
    MemberSnapshot members;
    while (!all.empty()) {
        const std::size_t end = std::min(all.find('\x1e'), all.size());
        std::string_view record = all.substr(0, end);
        all.remove_prefix(std::min(end + 1, all.size()));
        std::string* fields[7];
        SnapshotMember& member = members.emplace_back();
        fields[0] = &member.number;
        fields[1] = &member.nick;
        fields[2] = &member.card;
        fields[3] = &member.joined;
        fields[4] = &member.lastSpoke;
        fields[5] = &member.level;
        fields[6] = &member.role;
        for (std::string* field : fields) {
            const std::size_t cut = std::min(record.find('\x1f'), record.size());
            field->assign(record.substr(0, cut));
            record.remove_prefix(std::min(cut + 1, record.size()));
        }
    }
    return members;
}

std::optional<LatestMembers> latestMembers(HistorySession& session, qint64 group) {
    const std::string sql = std::string("SELECT s.first_run, s.seq, ") + kSpanColumns +
                            kSpansWithTexts + " WHERE " + kSpansOfGroup +
                            " AND s.until_run IS NULL" + kSpanOrder;
    auto query = session.run(sql.c_str(), {group});
    if (!query) {
        return std::nullopt;
    }
    LatestMembers latest;
    while (query->next()) {
        latest.spanKeys.push_back({query->value(0).toLongLong(), query->value(1).toLongLong()});
        latest.members.push_back(memberFrom(*query, 2));
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return latest;
}

// The members of the group's latest run, in one value for the whole group: reading them value
// by value through the driver costs ten times as much.
MemberSnapshot latestMembersAtOnce(HistorySession& session, qint64 group) {
    const std::string sql =
        std::string(
            "SELECT group_concat(number || char(31) || nick || char(31) || card ||"
            " char(31) || joined || char(31) || last_spoke || char(31) || level ||"
            " char(31) || role, char(30)) FROM (SELECT s.number AS number, s.nick AS nick,"
            " s.card AS card, tj.text AS joined, ts.text AS last_spoke, tl.text AS level,"
            " tr.text AS role") +
        kSpansWithTexts + " WHERE " + kSpansOfGroup + " AND s.until_run IS NULL" + kSpanOrder + ")";
    const auto all = session.value(sql.c_str(), {group});
    if (!all || all->isNull()) {
        return {};
    }
    return membersFromText(all->toByteArray().toStdString());
}

// The numbers of the members of the group's latest run, in no order: without one the scan takes
// a third less.
std::vector<std::string> latestNumbers(HistorySession& session, qint64 group) {
    const std::string sql =
        std::string("SELECT group_concat(s.number, char(30)) FROM spans s WHERE ") + kSpansOfGroup +
        " AND s.until_run IS NULL";
    std::vector<std::string> numbers;
    const auto all = session.value(sql.c_str(), {group});
    if (!all || all->isNull()) {
        return numbers;
    }
    const QByteArray text = all->toByteArray();
    std::string_view rest(text.constData(), static_cast<std::size_t>(text.size()));
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\x1e'), rest.size());
        numbers.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return numbers;
}

// Every text of the store by its id.
std::unordered_map<qint64, std::string> textsById(HistorySession& session) {
    std::unordered_map<qint64, std::string> texts;
    auto query = session.run("SELECT id, text FROM texts", {});
    while (query && query->next()) {
        texts.emplace(query->value(0).toLongLong(), text(query->value(1)));
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return texts;
}

// The members of the group's latest run by their join, last message and role.
std::vector<MembersAlike> latestAlike(HistorySession& session, qint64 group,
                                      const std::unordered_map<qint64, std::string>& texts) {
    const std::string sql =
        std::string("SELECT s.joined, s.last_spoke, s.role, count(*) FROM spans s WHERE ") +
        kSpansOfGroup + " AND s.until_run IS NULL GROUP BY s.joined, s.last_spoke, s.role";
    std::vector<MembersAlike> alike;
    auto query = session.run(sql.c_str(), {group});
    const auto textOf = [&texts](const QVariant& id) {
        const auto found = texts.find(id.toLongLong());
        return found != texts.end() ? found->second : std::string();
    };
    while (query && query->next()) {
        alike.push_back({textOf(query->value(0)), textOf(query->value(1)), textOf(query->value(2)),
                         query->value(3).toInt()});
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return alike;
}

// The members of the spans that meet `condition`, with its values bound in order.
std::optional<MemberSnapshot> spansWhere(HistorySession& session, const char* condition,
                                         std::initializer_list<QVariant> values) {
    const std::string sql = std::string("SELECT ") + kSpanColumns + kSpansWithTexts + " WHERE " +
                            condition + kSpanOrder;
    auto query = session.run(sql.c_str(), values);
    if (!query) {
        return std::nullopt;
    }
    MemberSnapshot members;
    while (query->next()) {
        members.push_back(memberFrom(*query, 0));
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return members;
}

std::optional<MemberSnapshot> membersAt(HistorySession& session, qint64 group, qint64 run) {
    return spansWhere(session,
                      "s.first_run IN (SELECT id FROM runs WHERE group_id = ? AND id <= ?)"
                      " AND (s.until_run IS NULL OR s.until_run > ?)",
                      {group, run, run});
}

// The members seen in run `seen` of the group with values other than in run `other`, or not
// seen there: a span that covers both runs holds no change between them, so the changes from
// one run to the other are the changes between these few.
std::optional<MemberSnapshot> differingIn(HistorySession& session, qint64 group, qint64 seen,
                                          qint64 other) {
    return spansWhere(session,
                      "s.first_run IN (SELECT id FROM runs WHERE group_id = ? AND id <= ?)"
                      " AND (s.until_run IS NULL OR s.until_run > ?)"
                      " AND NOT (s.first_run <= ? AND (s.until_run IS NULL OR s.until_run > ?))",
                      {group, seen, seen, other, other});
}

HistoryComparison compared(std::optional<HistoryRun> base, const MemberSnapshot& from,
                           const MemberSnapshot& to) {
    HistoryComparison comparison;
    if (!base) {
        return comparison;
    }
    comparison.changes = membershipChanges(from, to);
    comparison.counts = countChanges(comparison.changes);
    comparison.base = std::move(base);
    return comparison;
}

std::optional<StoredRun> storedRun(HistorySession& session, std::int64_t runId) {
    auto query = session.run(
        "SELECT r.group_id, g.number, r.id, r.ran_at, r.group_name, r.members_read"
        " FROM runs r JOIN groups g ON g.id = r.group_id WHERE r.id = ?",
        {static_cast<qint64>(runId)});
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return StoredRun{runFrom(*query, 2, text(query->value(1))), query->value(0).toLongLong()};
}

std::optional<std::vector<StoredSpan>> storedSpans(HistorySession& session, const char* condition,
                                                   std::initializer_list<QVariant> values) {
    const std::string sql = std::string("SELECT ") + kSpanColumns +
                            ", s.first_run, s.until_run, r.group_id" + kSpansWithTexts +
                            " JOIN runs r ON r.id = s.first_run WHERE " + condition + kSpanOrder;
    auto query = session.run(sql.c_str(), values);
    if (!query) {
        return std::nullopt;
    }
    std::vector<StoredSpan> spans;
    while (query->next()) {
        StoredSpan& span = spans.emplace_back();
        span.member = memberFrom(*query, 0);
        span.firstRun = query->value(7).toLongLong();
        if (!query->value(8).isNull()) {
            span.untilRun = query->value(8).toLongLong();
        }
        span.group = query->value(9).toLongLong();
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return spans;
}

// The changes of each of a group's runs (`runIds`, oldest first) since the run before it; none
// for the first. A span that covers two runs that follow each other holds no change between
// them, so the changes of run R lie between the spans that end at R and those that begin at R.
std::vector<std::vector<MemberChange>> changesOfRuns(const std::vector<StoredSpan>& spans,
                                                     const std::vector<qint64>& runIds) {
    std::unordered_map<qint64, MemberSnapshot> ending;
    std::unordered_map<qint64, MemberSnapshot> beginning;
    for (const StoredSpan& span : spans) {
        beginning[span.firstRun].push_back(span.member);
        if (span.untilRun) {
            ending[*span.untilRun].push_back(span.member);
        }
    }
    std::vector<std::vector<MemberChange>> changes(runIds.size());
    for (std::size_t i = 1; i < runIds.size(); ++i) {
        changes[i] = membershipChanges(ending[runIds[i]], beginning[runIds[i]]);
    }
    return changes;
}

std::vector<RunFigures> figuresOf(HistorySession& session, qint64 group,
                                  const std::string& groupNumber) {
    std::vector<RunFigures> figures;
    auto query = session.run(
        "SELECT id, ran_at, group_name, members_read, joined_count, left_count, renamed_count"
        " FROM runs WHERE group_id = ? ORDER BY id",
        {group});
    while (query && query->next()) {
        RunFigures& run = figures.emplace_back();
        run.run = runFrom(*query, 0, groupNumber);
        if (!query->value(4).isNull()) {
            run.changes = ChangeCounts{query->value(4).toInt(), query->value(5).toInt(),
                                       query->value(6).toInt()};
        }
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return figures;
}

std::vector<qint64> idsOf(const std::vector<RunFigures>& runs) {
    std::vector<qint64> ids;
    ids.reserve(runs.size());
    for (const RunFigures& run : runs) {
        ids.push_back(run.run.id);
    }
    return ids;
}

// Gives a version 1 store the runs' columns of counts and the names, which the next step
// carries over; the counts themselves are worked out once the spans are in today's layout.
}  // namespace historyrows

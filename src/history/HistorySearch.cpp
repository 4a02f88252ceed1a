// The search for members by number, card or nick across every group.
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
#include "platform/Blanks.h"

using namespace historyrows;

namespace {

QString containing(const std::string& text) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : qstr(text)) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            pattern += u'\\';
        }
        pattern += c;
    }
    return pattern + u'%';
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

// A group's runs and its name, for the stays of its members.
struct GroupRuns {
    std::string number;
    std::string name;
    std::vector<HistoryRun> runs;  // oldest first
};

GroupRuns groupRuns(HistorySession& session, qint64 group) {
    GroupRuns runs;
    if (auto names = session.run("SELECT number, name FROM groups WHERE id = ?", {group});
        names && names->next()) {
        runs.number = text(names->value(0));
        runs.name = text(names->value(1));
    }
    for (RunFigures& figures : figuresOf(session, group, runs.number)) {
        runs.runs.push_back(std::move(figures.run));
    }
    return runs;
}

const HistoryRun* runOf(const GroupRuns& group, qint64 id) {
    const auto found =
        std::lower_bound(group.runs.begin(), group.runs.end(), id,
                         [](const HistoryRun& run, qint64 wanted) { return run.id < wanted; });
    return found != group.runs.end() && found->id == id ? &*found : nullptr;
}

// The member's stays in a group, from their spans there, oldest first: spans that follow each
// other without a run between are one stay.
void addStays(const std::string& number, const GroupRuns& group,
              const std::vector<StoredSpan>& spans, std::vector<MemberStay>& stays) {
    std::optional<MemberStay> stay;
    std::optional<qint64> until;
    const auto finish = [&] {
        if (!stay) {
            return;
        }
        if (until) {
            // The last run before the one that no longer saw them.
            const auto next = std::lower_bound(
                group.runs.begin(), group.runs.end(), *until,
                [](const HistoryRun& run, qint64 wanted) { return run.id < wanted; });
            if (next != group.runs.begin()) {
                stay->lastSeen = *std::prev(next);
            }
            if (const HistoryRun* left = runOf(group, *until)) {
                stay->leftBy = *left;
            }
        } else if (!group.runs.empty()) {
            stay->lastSeen = group.runs.back();
        }
        stays.push_back(std::move(*stay));
        stay.reset();
    };
    for (const StoredSpan& span : spans) {
        if (!stay || !until || *until != span.firstRun) {
            finish();
            stay = MemberStay{};
            stay->number = number;
            stay->groupNumber = group.number;
            stay->groupName = group.name;
            if (const HistoryRun* first = runOf(group, span.firstRun)) {
                stay->firstSeen = *first;
            }
        }
        until = span.untilRun;
        stay->joined = span.member.joined;
        addOnce(stay->cards, span.member.card);
        addOnce(stay->nicks, span.member.nick);
    }
    finish();
}

}  // namespace

Result<MemberSearch> MemberHistory::findMembers(const std::string& searched,
                                                std::size_t maxMembers) const {
    const std::string wanted(withoutBlanks(searched));
    if (wanted.empty() || maxMembers == 0) {
        return MemberSearch();
    }
    return readStore<MemberSearch>(
        folder_, options_, [&](HistorySession& session) -> Result<MemberSearch> {
            MemberSearch search;
            // The member of that number first, through the index; then those of the names.
            std::vector<std::string> numbers;
            if (session.value("SELECT 1 FROM spans WHERE number = ? LIMIT 1",
                              {numberValue(wanted)})) {
                numbers.push_back(wanted);
            }
            const QString pattern = containing(wanted);
            auto named = session.run(
                "SELECT DISTINCT number FROM names WHERE name LIKE ? ESCAPE '\\' LIMIT ?",
                {pattern, static_cast<qint64>(maxMembers) + 1});
            while (named && named->next()) {
                std::string number = text(named->value(0));
                if (number != wanted) {
                    numbers.push_back(std::move(number));
                }
            }
            if (numbers.size() > maxMembers) {
                search.cut = true;
                numbers.resize(maxMembers);
            }
            std::unordered_map<qint64, GroupRuns> groups;
            for (const std::string& number : numbers) {
                const auto spans = storedSpans(session, "s.number = ?", {numberValue(number)});
                if (!spans || !session.ok()) {
                    return search;
                }
                // The member's spans in each group, in the order of the runs.
                std::map<qint64, std::vector<StoredSpan>> byGroup;
                for (const StoredSpan& span : *spans) {
                    byGroup[span.group].push_back(span);
                }
                for (const auto& [group, groupSpans] : byGroup) {
                    auto found = groups.find(group);
                    if (found == groups.end()) {
                        found = groups.emplace(group, groupRuns(session, group)).first;
                    }
                    addStays(number, found->second, groupSpans, search.stays);
                }
            }
            std::stable_sort(
                search.stays.begin(), search.stays.end(),
                [](const MemberStay& a, const MemberStay& b) {
                    return std::tie(a.number, a.groupName, a.groupNumber, a.firstSeen.id) <
                           std::tie(b.number, b.groupName, b.groupNumber, b.firstSeen.id);
                });
            return search;
        });
}

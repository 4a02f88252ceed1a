// The latest read of each group: what came of it, apart from the runs.
#include "history/HistoryReads.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "history/HistoryRows.h"
#include "history/HistoryStore.h"
#include "platform/CalendarText.h"
#include "platform/FilePath.h"

using namespace historyrows;

namespace {

// The store keeps the kinds by name, so that their order in the code never changes what a store
// means.
template <typename Kind, std::size_t N>
using Names = std::array<std::pair<Kind, std::string_view>, N>;

constexpr Names<ReadOutcome::Kind, 5> kKinds{{
    {ReadOutcome::Kind::Complete, "complete"},
    {ReadOutcome::Kind::Refused, "refused"},
    {ReadOutcome::Kind::CutShort, "cut_short"},
    {ReadOutcome::Kind::Stopped, "stopped"},
    {ReadOutcome::Kind::NotWritten, "not_written"},
}};
constexpr Names<ReadOutcome::Refusal, 8> kRefusals{{
    {ReadOutcome::Refusal::LoginLost, "login_lost"},
    {ReadOutcome::Refusal::OwnersAndAdminsOnly, "owners_and_admins_only"},
    {ReadOutcome::Refusal::NoCountNorMembers, "no_count_nor_members"},
    {ReadOutcome::Refusal::CountWithoutMembers, "count_without_members"},
    {ReadOutcome::Refusal::NoCount, "no_count"},
    {ReadOutcome::Refusal::ServiceError, "service_error"},
    {ReadOutcome::Refusal::Unreadable, "unreadable"},
    {ReadOutcome::Refusal::Other, "other"},
}};
constexpr Names<ReadOutcome::Stop, 2> kStops{{
    {ReadOutcome::Stop::GroupSwitched, "group_switched"},
    {ReadOutcome::Stop::WindowClosed, "window_closed"},
}};

template <typename Kind, std::size_t N>
QString nameOf(const Names<Kind, N>& names, Kind kind) {
    for (const auto& [each, name] : names) {
        if (each == kind) {
            return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
    }
    return {};
}

template <typename Kind, std::size_t N>
std::optional<Kind> kindNamed(const Names<Kind, N>& names, const std::string& name) {
    for (const auto& [kind, each] : names) {
        if (each == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Below this much free room a read is not kept: the run's own files and the group list need the
// last of it more, and a write that runs out of room leaves the store's log and its index behind.
constexpr std::uintmax_t kRoomForARead = std::uintmax_t{1024} * 1024;

bool roomRunsOut(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(pathFromUtf8(folder), ec);
    return !ec && space.available < kRoomForARead;
}

QVariant optionalInt(const std::optional<int>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Why a refused read was refused, or how a stopped one was stopped; NULL for the others.
QVariant reasonOf(const ReadOutcome& outcome) {
    if (outcome.kind == ReadOutcome::Kind::Refused) {
        return nameOf(kRefusals, outcome.refusal.value_or(ReadOutcome::Refusal::Other));
    }
    if (outcome.kind == ReadOutcome::Kind::Stopped && outcome.stop) {
        return nameOf(kStops, *outcome.stop);
    }
    return {};
}

}  // namespace

Result<LatestReadKept> keepLatestRead(const std::string& folder, const std::string& groupNumber,
                                      const std::string& groupName, const std::tm& when,
                                      const ReadOutcome& outcome, const HistoryOptions& options) {
    // Only a group the history holds a complete run of has a row to show the read in: a read
    // of any other group, a refused one above all, leaves the folder as it was.
    const HistoryStore store = storeIn(folder, options);
    if (!store.exists()) {
        return LatestReadKept{};
    }
    if (roomRunsOut(folder)) {
        return Error(HistoryError::Full);
    }
    const std::string time = secondsText(when);
    const bool coded = outcome.refusal == ReadOutcome::Refusal::Other ||
                       outcome.refusal == ReadOutcome::Refusal::ServiceError;
    const Result<StoreWritten> written =
        store.write(when, [&](HistorySession& session) -> Result<void> {
            session.run(
                "INSERT OR REPLACE INTO latest_reads (group_number, group_name, read_at, outcome,"
                " reason, error_code, members_read, members_shown, files_failed, latest_run)"
                " SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, max(r.id) FROM runs r"
                " JOIN groups g ON g.id = r.group_id WHERE g.number = ? HAVING count(*) > 0",
                {qstr(groupNumber), qstr(groupName), qstr(time), nameOf(kKinds, outcome.kind),
                 reasonOf(outcome), coded ? QVariant(outcome.errorCode) : QVariant(),
                 outcome.membersRead, optionalInt(outcome.membersShown), outcome.filesFailed,
                 qstr(groupNumber)});
            return {};
        });
    if (!written) {
        return written.error();
    }
    return LatestReadKept{written->setAsideAs};
}

Result<std::vector<LatestRead>> latestReads(const std::string& folder,
                                            const HistoryOptions& options) {
    using Reads = std::vector<LatestRead>;
    return readStore<Reads>(folder, options, [](HistorySession& session) -> Result<Reads> {
        Reads reads;
        auto query = session.run(
            "SELECT group_number, group_name, read_at, outcome, reason, error_code, members_read,"
            " members_shown, files_failed, latest_run FROM latest_reads",
            {});
        while (query && query->next()) {
            // A kind this program does not know tells nothing it could show.
            const std::optional<ReadOutcome::Kind> kind = kindNamed(kKinds, text(query->value(3)));
            if (!kind) {
                continue;
            }
            LatestRead& latest = reads.emplace_back();
            latest.groupNumber = text(query->value(0));
            latest.groupName = text(query->value(1));
            latest.time = text(query->value(2));
            ReadOutcome& outcome = latest.outcome;
            outcome.kind = *kind;
            const std::string reason = text(query->value(4));
            if (*kind == ReadOutcome::Kind::Refused) {
                outcome.refusal =
                    kindNamed(kRefusals, reason).value_or(ReadOutcome::Refusal::Other);
                outcome.errorCode = query->value(5).toInt();
            } else if (*kind == ReadOutcome::Kind::Stopped) {
                outcome.stop = kindNamed(kStops, reason);
            }
            outcome.membersRead = query->value(6).toInt();
            if (!query->value(7).isNull()) {
                outcome.membersShown = query->value(7).toInt();
            }
            outcome.filesFailed = query->value(8).toInt();
            if (!query->value(9).isNull()) {
                latest.latestRun = query->value(9).toLongLong();
            }
        }
        if (query && query->lastError().isValid()) {
            session.fail(query->lastError());
        }
        return reads;
    });
}

#include "history/HistoryError.h"

#include <string>

namespace {

class HistoryCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "orvanta.history"; }
    std::string message(int value) const override {
        switch (static_cast<HistoryError>(value)) {
            case HistoryError::Locked:
                return "the history store is locked by another program";
            case HistoryError::Full:
                return "the disk is full";
            case HistoryError::Damaged:
                return "the history store is damaged";
            case HistoryError::Unwritable:
                return "the history store may not be written";
            case HistoryError::Unopenable:
                return "the history store cannot be opened";
            case HistoryError::ReadWrite:
                return "reading or writing the history store failed";
            case HistoryError::Newer:
                return "the history store was written by a newer program";
            case HistoryError::NoDriver:
                return "Qt's SQLite driver is missing";
            case HistoryError::Sqlite:
                return "SQLite failed";
            case HistoryError::NoHistory:
                return "there is no history store yet";
            case HistoryError::UnknownRuns:
                return "the history store holds no such runs of one group";
            case HistoryError::NoSuchRun:
                return "the history store holds no such run";
            case HistoryError::NotSetAside:
                return "the damaged history store could not be renamed";
            case HistoryError::NotRestarted:
                return "no new history store could be made beside the damaged one";
        }
        return "unknown history error";
    }
};

}  // namespace

const std::error_category& historyCategory() {
    static const HistoryCategory category;
    return category;
}

std::error_code make_error_code(HistoryError error) {
    return {static_cast<int>(error), historyCategory()};
}

std::optional<HistoryError> historyErrorOf(const Error& error) {
    if (error.code.category() != historyCategory()) {
        return std::nullopt;
    }
    return static_cast<HistoryError>(error.code.value());
}

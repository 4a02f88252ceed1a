#include "program/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "page/PageText.h"

namespace {

Error optionsError(OptionsError kind, std::string detail = {}) {
    return Error(make_error_code(kind), std::move(detail));
}

// "N,N": group numbers separated by commas, each once.
Result<void> readGroups(std::string_view list, std::vector<std::string>& groups) {
    if (list.empty()) {
        return optionsError(OptionsError::GroupsMissing);
    }
    const GroupNumberList read = readGroupNumberList(list);
    for (const std::string& number : read.numbers) {
        if (std::find(groups.begin(), groups.end(), number) == groups.end()) {
            groups.push_back(number);
        }
    }
    if (read.notANumber) {
        return optionsError(OptionsError::NotAGroupNumber, *read.notANumber);
    }
    return {};
}

class OptionsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "orvanta.options"; }
    std::string message(int value) const override {
        switch (static_cast<OptionsError>(value)) {
            case OptionsError::UnknownArgument:
                return "unknown argument";
            case OptionsError::GroupsMissing:
                return "--groups needs group numbers";
            case OptionsError::NotAGroupNumber:
                return "not a group number";
            case OptionsError::GroupsWithoutBatch:
                return "--groups goes only with --batch";
            case OptionsError::DaysOutOfRange:
                return "--days needs a number of days from 1 to 366";
            case OptionsError::DaysWithoutReport:
                return "--days goes only with --report";
        }
        return "unknown options error";
    }
};

}  // namespace

const std::error_category& optionsCategory() {
    static const OptionsCategory category;
    return category;
}

std::error_code make_error_code(OptionsError error) {
    return {static_cast<int>(error), optionsCategory()};
}

Result<ProgramOptions> parseProgramOptions(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    bool groupsGiven = false;
    bool daysGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return ProgramOptions{ProgramOptions::Action::Help, {}};
        }
        if (argument == "--version") {
            return ProgramOptions{ProgramOptions::Action::Version, {}};
        }
        if (argument == "--batch") {
            options.action = ProgramOptions::Action::Batch;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--report") {
            options.action = ProgramOptions::Action::Report;
        } else if (argument == "--days" || argument.starts_with("--days=")) {
            daysGiven = true;
            const std::string days = argument == "--days"
                                         ? (i + 1 < arguments.size() ? arguments[++i] : "")
                                         : argument.substr(7);
            int value = 0;
            const auto [end, problem] =
                std::from_chars(days.data(), days.data() + days.size(), value);
            if (problem != std::errc() || end != days.data() + days.size() || value < 1 ||
                value > 366) {
                return optionsError(OptionsError::DaysOutOfRange);
            }
            options.reportDays = value;
        } else if (argument == "--groups" || argument.starts_with("--groups=")) {
            groupsGiven = true;
            std::string_view list;
            if (argument == "--groups") {
                list = i + 1 < arguments.size() ? std::string_view(arguments[++i]) : "";
            } else {
                list = std::string_view(argument).substr(9);
            }
            if (Result<void> read = readGroups(list, options.groups); !read) {
                return read.error();
            }
        } else if (argument.starts_with("--")) {
            return optionsError(OptionsError::UnknownArgument, argument);
        }
    }
    if (groupsGiven && options.action != ProgramOptions::Action::Batch) {
        return optionsError(OptionsError::GroupsWithoutBatch);
    }
    if (daysGiven && options.action != ProgramOptions::Action::Report) {
        return optionsError(OptionsError::DaysWithoutReport);
    }
    return options;
}

std::string optionsProblemText(const Error& error) {
    if (error.code.category() != optionsCategory()) {
        return error.reason.empty() ? error.code.message() : error.reason;
    }
    switch (static_cast<OptionsError>(error.code.value())) {
        case OptionsError::UnknownArgument:
            return "不认识的参数：" + error.detail;
        case OptionsError::GroupsMissing:
            return "--groups 需要群号码，例如 --groups 123456,654321";
        case OptionsError::NotAGroupNumber:
            return "不是群号码：“" + error.detail + "”";
        case OptionsError::GroupsWithoutBatch:
            return "--groups 只和 --batch 一起用";
        case OptionsError::DaysOutOfRange:
            return "--days 需要 1 到 366 之间的天数，例如 --days 7";
        case OptionsError::DaysWithoutReport:
            return "--days 只和 --report 一起用";
    }
    return error.code.message();
}

std::string programUsage() {
    return "用法：orvanta [--batch [--groups 群号,群号]] [--report [--days N]] [--verbose] "
           "[--help] [--version]\n"
           "\n"
           "不带参数时打开程序窗口。\n"
           "  --batch           "
           "用保存的登录批量提取上次在“批量提取QQ群”窗口里勾选的群，然后结束；\n"
           "                    没有图形界面时也能运行。程序窗口已经开着时，交给它提取并等结果。\n"
           "  --groups N,N      批量提取这些群，而不是上次勾选的群\n"
           "  --report          把成员历史里最近 7 天的成员报告写成工作簿，输出摘要和它的位置，\n"
           "                    然后结束；不打开窗口，也不需要登录\n"
           "  --days N          报告最近 N 天（1 到 366），而不是 7 天\n"
           "  --verbose         也显示图形界面库和浏览器引擎自己的消息（默认只输出程序自己的行）\n"
           "  --help            显示本说明\n"
           "  --version         显示版本\n"
           "\n"
           "每个群输出一行（群号、群名、读到的人数、结果），最后一行是汇总工作簿的位置。\n"
           "退出码：0 每个群都完整提取；2 有的群被拒绝或不完整；\n"
           "        3 登录已过期（保存过登录，但QQ群的服务不再接受）；\n"
           "        4 没有登录（程序里还没有保存过登录）；\n"
           "        5 打不开群成员管理页面（没有网络，或QQ群的服务暂时不可用）；1 无法开始。\n"
           "--report 的退出码：0 报告已写好；1 无法开始（还没有成员历史）；2 成员历史读不出来或\n"
           "工作簿未能写入。\n"
           "\n"
           "例：每天早上 7 点用 systemd 用户定时器提取（~/.config/systemd/user/ 下两个文件）：\n"
           "  orvanta-batch.service:\n"
           "    [Service]\n"
           "    Type=oneshot\n"
           "    ExecStart=/usr/bin/orvanta --batch\n"
           "  orvanta-batch.timer:\n"
           "    [Timer]\n"
           "    OnCalendar=*-*-* 07:00\n"
           "    Persistent=true\n"
           "    [Install]\n"
           "    WantedBy=timers.target\n"
           "  然后：systemctl --user enable --now orvanta-batch.timer\n"
           "\n"
           "例：用 cron 每 6 小时提取两个群（crontab -e）：\n"
           "  0 */6 * * * /usr/bin/orvanta --batch --groups 123456,654321 >> "
           "$HOME/orvanta-batch.log "
           "2>&1\n";
}

std::string programVersion(int major, int minor, int patch) {
    return "orvanta " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(patch);
}

#include "program/ProgramOptions.h"

#include <gtest/gtest.h>

using Action = ProgramOptions::Action;

TEST(ProgramOptions, TheCommandLineAsksForTheWindowABatchHelpOrTheVersion) {
    const struct {
        std::vector<std::string> arguments;
        ProgramOptions options;
    } cases[] = {
        {{}, {Action::Window, {}}},
        {{"--batch"}, {Action::Batch, {}}},
        {{"--batch", "--groups", "111,222,111"}, {Action::Batch, {"111", "222"}}},
        {{"--groups=333", "--batch"}, {Action::Batch, {"333"}}},
        {{"--batch", "--help"}, {Action::Help, {}}},
        {{"-h"}, {Action::Help, {}}},
        {{"--version", "--batch"}, {Action::Version, {}}},
        // The window toolkit's own arguments are its business.
        {{"-platform", "offscreen"}, {Action::Window, {}}},
        {{"--groups", "111", "--help"}, {Action::Help, {}}},
        {{"--report"}, {Action::Report, {}, 7}},
        {{"--report", "--days", "30"}, {Action::Report, {}, 30}},
        {{"--days=366", "--report"}, {Action::Report, {}, 366}},
        {{"--batch", "--verbose"}, {Action::Batch, {}, 7, true}},
        {{"--verbose"}, {Action::Window, {}, 7, true}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Result<ProgramOptions> parsed = parseProgramOptions(c.arguments);
        ASSERT_TRUE(parsed) << optionsProblemText(parsed.error());
        EXPECT_EQ(*parsed, c.options);
    }
}

TEST(ProgramOptions, ArgumentsThatCannotBeReadAreAnErrorThatStandardErrorNames) {
    const struct {
        std::vector<std::string> arguments;
        OptionsError kind;
        std::string text;
    } cases[] = {
        {{"--groups", "111"}, OptionsError::GroupsWithoutBatch, "--groups 只和 --batch 一起用"},
        {{"--batch", "--groups"},
         OptionsError::GroupsMissing,
         "--groups 需要群号码，例如 --groups 123456,654321"},
        {{"--batch", "--groups", "1,../x"}, OptionsError::NotAGroupNumber, "不是群号码：“../x”"},
        {{"--batch", "--groups", "1,,2"}, OptionsError::NotAGroupNumber, "不是群号码：“”"},
        {{"--bach"}, OptionsError::UnknownArgument, "不认识的参数：--bach"},
        // The first fault ends the reading, before a later --help.
        {{"--bach", "--help"}, OptionsError::UnknownArgument, "不认识的参数：--bach"},
        {{"--report", "--days", "0"},
         OptionsError::DaysOutOfRange,
         "--days 需要 1 到 366 之间的天数，例如 --days 7"},
        {{"--report", "--days", "7天"},
         OptionsError::DaysOutOfRange,
         "--days 需要 1 到 366 之间的天数，例如 --days 7"},
        {{"--report", "--days"},
         OptionsError::DaysOutOfRange,
         "--days 需要 1 到 366 之间的天数，例如 --days 7"},
        {{"--batch", "--days", "3"},
         OptionsError::DaysWithoutReport,
         "--days 只和 --report 一起用"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Result<ProgramOptions> parsed = parseProgramOptions(c.arguments);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().code, make_error_code(c.kind));
        EXPECT_EQ(optionsProblemText(parsed.error()), c.text);
    }
}

TEST(ProgramOptions, TheHelpNamesTheExitCodesATimerAndACronLine) {
    const std::string usage = programUsage();
    for (const char* part :
         {"--batch", "--groups", "退出码：0", "2 有的群", "3 登录已过期", "4 没有登录",
          "5 打不开群成员管理页面", "1 无法开始", "--verbose",
          "OnCalendar=", "systemctl --user enable", "0 */6 * * * /usr/bin/orvanta --batch",
          "--report", "--days N", "--report 的退出码：0"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(programVersion(1, 0, 0), "orvanta 1.0.0");
}

// `orvanta --batch` as a timer runs it: the built program, from a folder of its own with a home
// of its own, against the real-like member page on 127.0.0.1, and what it prints, on which
// stream, and the code it ends with.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "e2e/RealPageServer.h"
#include "program/ProgramProcess.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// A page address where nothing listens: a port that was free a moment ago.
QString closedPageUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/member.html").arg(port);
}

struct Ending {
    int exitCode = -1;
    std::vector<std::string> printed;
    std::vector<std::string> errors;
};

class BatchCommandProgram : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = appFolder_.path() / "orvanta";
        fs::copy_file(ORVANTA_BINARY, binary_);
        ASSERT_TRUE(server_.listening());
    }

    // One `orvanta --batch --groups ...` run to its end.
    Ending batch(const QString& pageUrl, const QStringList& groups) {
        ProgramProcess program;
        program.keepErrorsApart();
        const bool started =
            program.start(binary_, home_.path(), {{"ORVANTA_MEMBER_PAGE_URL", pageUrl}},
                          {"--batch", "--groups", groups.join(',')});
        EXPECT_TRUE(started);
        const bool ended = program.process().waitForFinished(ProgramProcess::kExitLimitMs * 2);
        EXPECT_TRUE(ended) << "the batch never ended";
        Ending ending;
        ending.exitCode = program.process().exitStatus() == QProcess::NormalExit
                              ? program.process().exitCode()
                              : -1;
        ending.printed = linesOf(program.finalOutput());
        ending.errors = linesOf(program.finalErrors());
        return ending;
    }

    // Whatever the ending, standard error holds only the program's own lines, and the staging
    // folders went with the program.
    void expectAProgramsEnding(const Ending& ending) {
        for (const std::string& line : ending.errors) {
            EXPECT_TRUE(startsWith(line, "orvanta: ")) << "not the program's own line: " << line;
        }
        for (const char* staging : {"temp1", "temp2", "temp3"}) {
            EXPECT_FALSE(fs::exists(appFolder_.path() / staging)) << staging << " was left";
        }
        if (HasFailure()) {
            std::cerr << "--- standard output ---\n";
            for (const std::string& line : ending.printed) {
                std::cerr << line << "\n";
            }
            std::cerr << "--- standard error ---\n";
            for (const std::string& line : ending.errors) {
                std::cerr << line << "\n";
            }
        }
    }

    static std::vector<RealGroup> accountWithARefusedGroup() {
        std::vector<RealGroup> groups = fixtureAccount();
        groups[2].adminsOnly = true;  // 701234567, a group the account only joined
        return groups;
    }

    TempFolder appFolder_;
    TempFolder home_;
    fs::path binary_;
    RealPageServer server_{accountWithARefusedGroup()};
};

// A batch that reads its groups: one line per group, then the summary's path, and the exit code
// of how it went.
TEST_F(BatchCommandProgram, EachEndingOfABatchThatRanHasItsLinesAndExitCode) {
    const struct {
        const char* what;
        std::function<void(RealPageServer&)> before;
        int exitCode;
        std::string groupLine;  // how the group's line begins: number, name, members read
        std::string reason;     // what its outcome says
        std::string notice;     // a line printed before the group's, if any
    } cases[] = {
        {"complete", [](RealPageServer&) {}, 0, "318420917\t周末读书会\t9\t", "", ""},
        {"refused: only owners and admins may read it", [](RealPageServer&) {}, 2,
         "701234567\tOrvanta用户交流群\t0\t", "只有群主和管理员能查看本群成员", ""},
        {"the login runs out during the batch",
         [](RealPageServer& s) { s.expireLoginDuring("318420917", 0); }, 3,
         "318420917\t周末读书会\t0\t", "登录已过期",
         "登录已过期，批量提取已停止：请打开程序的窗口，在页面上重新登录后再试。"},
    };
    server_.setSignInOnVisit(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_.renewLogin();
        c.before(server_);
        const std::string group = c.groupLine.substr(0, c.groupLine.find('\t'));
        const Ending ending = batch(server_.memberPageUrl(), {QString::fromStdString(group)});
        EXPECT_EQ(ending.exitCode, c.exitCode);
        std::vector<std::string> printed = ending.printed;
        if (!c.notice.empty()) {
            ASSERT_FALSE(printed.empty());
            EXPECT_EQ(printed.front(), c.notice);
            printed.erase(printed.begin());
        }
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_TRUE(startsWith(printed[0], c.groupLine)) << printed[0];
        EXPECT_NE(printed[0].find(c.reason, c.groupLine.size()), std::string::npos) << printed[0];
        ASSERT_TRUE(startsWith(printed[1], "汇总：")) << printed[1];
        EXPECT_TRUE(fs::exists(fs::u8path(printed[1].substr(std::string("汇总：").size()))));
        expectAProgramsEnding(ending);
    }
}

// A batch that never reaches a group tells why: a saved login the service no longer takes, no
// login ever saved, or a page that cannot be reached at all.
TEST_F(BatchCommandProgram, ABatchThatCannotBeginSaysWhyWithItsOwnExitCode) {
    const Ending never = batch(server_.memberPageUrl(), {"318420917"});
    EXPECT_EQ(never.exitCode, 4);
    EXPECT_EQ(never.printed, std::vector<std::string>{"没有登录：程序里还没有保存过登录。请打开程序"
                                                      "的窗口，在页面上登录后再试。"});
    expectAProgramsEnding(never);

    // Logged in once, the login kept in the profile; then the service forgets it.
    server_.setSignInOnVisit(true);
    ASSERT_EQ(batch(server_.memberPageUrl(), {"318420917"}).exitCode, 0);
    server_.setSignInOnVisit(false);
    server_.forgetLogins();
    const Ending expired = batch(server_.memberPageUrl(), {"318420917"});
    EXPECT_EQ(expired.exitCode, 3);
    EXPECT_EQ(expired.printed,
              std::vector<std::string>{
                  "没有登录：保存的登录已过期。请打开程序的窗口，在页面上重新登录后再试。"});
    expectAProgramsEnding(expired);

    const QString closed = closedPageUrl();
    const Ending unreachable = batch(closed, {"318420917"});
    EXPECT_EQ(unreachable.exitCode, 5);
    EXPECT_EQ(unreachable.printed,
              std::vector<std::string>{"打不开群成员管理页面（" + closed.toStdString() +
                                       "）：没有网络，或QQ群的服务暂时不可用。请检查网络后再试。"});
    expectAProgramsEnding(unreachable);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

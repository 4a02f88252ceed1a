/*
 * Stands in for the system's way of starting programs and opening files: each call is turned into
 * a Launch, which record() appends in call order before it returns the result the test has chosen.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/Launcher.h"

// Records what would have been started or opened, as "kind: target [arguments]".
class FakeLauncher : public Launcher {
public:
    struct Launch {
        std::string kind;  // "program", "folder", "file", "text" or "url"
        std::string target;
        std::vector<std::string> arguments;
        // Compares kind, target and the arguments in order, so a test can match a whole list of
        // launches at once.
        bool operator==(const Launch&) const = default;
    };
    std::vector<Launch> launches;
    // Set to false to let launches fail; they are recorded all the same.
    bool succeeds = true;

    bool launch(const std::string& program, const std::vector<std::string>& arguments) override {
        return record({"program", program, arguments});
    }
    bool openFolder(const std::string& path) override { return record({"folder", path, {}}); }
    bool openFile(const std::string& path) override { return record({"file", path, {}}); }
    bool openTextFile(const std::string& path) override { return record({"text", path, {}}); }
    bool openUrl(const std::string& url) override { return record({"url", url, {}}); }

private:
    bool record(Launch launch) {
        launches.push_back(std::move(launch));
        return succeeds;
    }
};

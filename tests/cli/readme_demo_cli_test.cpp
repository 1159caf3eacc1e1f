// The offscreen demo that the README gives and ./play suggests: the same command in both, and
// it shows what it says, writing only into the folder it names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace {

using namespace CliSupport;
using Json = nlohmann::json;

constexpr const char* kDemoFolder = "/tmp/kelvara-demo";

// The first line of `text` that holds `prefix`, from the prefix on, without a closing quote;
// empty when there is none.
std::string LineFrom(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        std::string found = line.substr(at);
        if (!found.empty() && found.back() == '"')
            found.pop_back();
        return found;
    }
    return "";
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

TEST(ReadmeDemo, ShowsTheTaskPanelAndThenTheTableInTheFolderItNames) {
    const fs::path source = KELVARA_SOURCE_DIR;
    const std::string readme = LineFrom(ReadText(source / "README.md"), "./play --off");
    const std::string suggested = LineFrom(ReadText(source / "play"), "./play --off");
    ASSERT_FALSE(readme.empty());
    // ./play names its own script by the folder it lives in.
    EXPECT_EQ(ReplaceAll(suggested, "$root/", ""), readme);
    EXPECT_THAT(readme, ::testing::HasSubstr(std::string(kDemoFolder) + "/task.png"));

    // The command as written, in a folder of the test's own, run from another current folder.
    const fs::path dir = MakeTestFolder("kelvara-demo-test");
    const fs::path cwd = dir / "cwd";
    fs::create_directories(cwd);
    std::string command = ReplaceAll(readme, kDemoFolder, (dir / "demo").string());
    command = ReplaceAll(command, "scripts/", (source / "scripts/").string());
    command = command.substr(std::string("./play ").size());
    std::string output;
    // A small screen only to be quick: what happens when does not depend on it.
    const int code =
        RunKelvara(command + " --size 270x480 --events " + Quote((dir / "events.jsonl").string()),
                   dir / "out.txt", output, "cd " + Quote(cwd.string()) + " && ");
    ASSERT_EQ(code, 0) << output;
    EXPECT_TRUE(fs::is_empty(cwd));
    for (const char* picture : {"demo/task.png", "demo/table.png"}) {
        std::error_code ec;
        EXPECT_GT(fs::file_size(dir / picture, ec), 1000u) << picture << ": " << ec.message();
    }

    // The panel still open at the first picture, the camera at the table by the second.
    double started = -1;
    std::istringstream events(ReadText(dir / "events.jsonl"));
    for (std::string line; std::getline(events, line);) {
        const Json j = Json::parse(line);
        if (j.value("event", "") == "MainEvents.GameStarted")
            started = j["t"].get<double>();
    }
    EXPECT_GT(started, 2.0);
    EXPECT_LT(started, 7.5);
    fs::remove_all(dir);
}

}  // namespace

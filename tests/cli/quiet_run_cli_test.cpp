// What a run prints: stderr is for real problems only, so a normal run leaves it empty, and the
// restart's line reaches the terminal without its markup.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_support.h"

namespace {

using namespace CliSupport;
using ::testing::HasSubstr;
using ::testing::Not;

class QuietRunCli : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder("kelvara-quiet"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs kelvara with a fresh data folder, stdout and stderr apart; `env` goes before it.
    int Run(const std::string& args, const std::string& env = "") {
        const std::string command = env + Quote(KELVARA_EXE) + " --data-dir " +
                                    Quote((dir / "data").string()) + " " + args + " >" +
                                    Quote((dir / "out.txt").string()) + " 2>" +
                                    Quote((dir / "err.txt").string());
        const int status = std::system(command.c_str());
        out = ReadText(dir / "out.txt");
        err = ReadText(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out, err;
};

TEST_F(QuietRunCli, APlainAutoplayRunPrintsNothingOnStderr) {
    // As a newcomer types it: no sound settings of the tests, the built-in player for two
    // minutes, a level and more played, a restart into the next level included.
    ASSERT_EQ(Run("--headless --autoplay --seconds 120", "env -u ALSOFT_DRIVERS "), 0) << err;
    EXPECT_EQ(err, "");
    // The restart says so on stdout, as its text and not as markup.
    EXPECT_THAT(out, HasSubstr("RESTART"));
    EXPECT_THAT(out, Not(HasSubstr("<color")));
}

TEST_F(QuietRunCli, AnOffscreenRunFromTheBuildTreeFindsItsFontSilently) {
    // The source tree's assets have no font; the copy beside the program is the normal case.
    // A run without --seed tells its seed, as news on stdout.
    ASSERT_EQ(Run("--offscreen --seconds 2"), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_THAT(out, HasSubstr("kelvara: seed "));
}

}  // namespace

// The program as it is installed (bin/kelvara beside share/kelvara/) and as it starts on a
// machine with no sound card.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_support.h"

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class Installed : public ::testing::Test {
protected:
    // The layout `cmake --install` makes, copied by hand: an install takes too long for every
    // run, and the copy shows the same thing, a program that finds its data from where it is.
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-install");
        prefix = dir / "prefix";
        data = prefix / "share" / "kelvara";
        fs::create_directories(prefix / "bin");
        fs::create_directories(data.parent_path());
        fs::copy_file(KELVARA_EXE, prefix / "bin" / "kelvara");
        fs::copy(fs::path(KELVARA_SOURCE_DIR) / "assets", data, fs::copy_options::recursive);
        fs::create_directories(data / "fonts");
        fs::copy_file(
            fs::path(KELVARA_EXE).parent_path() / "share/kelvara/fonts/DejaVuSans-Bold.ttf",
            data / "fonts" / "DejaVuSans-Bold.ttf");
        fs::create_directories(dir / "elsewhere");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the copy from another folder, without $KELVARA_ASSETS.
    int Run(const std::string& args) {
        const std::string command = "cd " + Quote((dir / "elsewhere").string()) +
                                    " && env -u KELVARA_ASSETS " +
                                    Quote((prefix / "bin" / "kelvara").string()) + " --data-dir " +
                                    Quote((dir / "data").string()) + " " + args + " >" +
                                    Quote((dir / "output.txt").string()) + " 2>&1";
        const int status = std::system(command.c_str());
        output = ReadText(dir / "output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir, prefix, data;
    std::string output;
};

TEST_F(Installed, RunsFromAnotherFolder) {
    EXPECT_EQ(Run("--headless --seconds 3"), 0) << output;
}

// The install's own data wins over the source tree the program was built from.
TEST_F(Installed, ReadsItsOwnShareFolder) {
    std::ofstream(data / "levels.json", std::ios::binary) << "{\"levels\": [";
    EXPECT_EQ(Run("--headless --frames 5"), 1) << output;
    EXPECT_THAT(output, HasSubstr((data / "levels.json").string()));
}

// With no sound card the run says so once, and the sound drivers' own complaints stay out.
TEST(NoSoundCard, OneLineAndNoDriverNoise) {
    const std::string cards = ReadText("/proc/asound/cards");
    if (cards.find('[') != std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    const fs::path dir = CliSupport::MakeTestFolder("kelvara-nosound");
    std::string output;
    const int code = CliSupport::RunKelvara(
        "--offscreen --size 216x384 --seconds 1 --data-dir " + Quote((dir / "data").string()),
        dir / "output.txt", output,
        // Mesa keeps allocations that a sanitizer build reports as leaks at exit (see
        // tests/backends/sanitizer_options.cpp); they are not what this test is about.
        // The sanitizer build's tests keep the driver loaded ahead of the sanitizer's runtime,
        // which the link-order check would refuse.
        "env -u ALSOFT_DRIVERS -u ALSOFT_LOGLEVEL "
        "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ");
    std::error_code ec;
    fs::remove_all(dir, ec);
    ASSERT_EQ(code, 0) << output;
    EXPECT_THAT(output, Not(HasSubstr("AL lib")));
    EXPECT_THAT(output, Not(HasSubstr("ALSA")));
    const std::string line = "audio: no output device; playing silently";
    if (output.find(line) == std::string::npos)
        GTEST_SKIP() << "a sound server gave an output device:\n" << output;
    EXPECT_EQ(output.find(line), output.rfind(line)) << output;
    EXPECT_THAT(output, Not(HasSubstr("no sound device"))) << output;
}

}  // namespace

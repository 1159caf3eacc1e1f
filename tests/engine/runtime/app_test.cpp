/*
 * Checks atomic file writes, the data directory and log listeners against the real file system and
 * log. Files go into a TempDir made per test, and log lines are caught by LogCapture or by
 * listeners the test adds itself. The log is reached through static calls, so the test that turns
 * quiet mode on turns it off again at its end.
 */
#include "engine/runtime/app.h"
#include "engine/base/data_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

using ::testing::HasSubstr;
using Testing::LogCapture;
using Testing::ReadText;
using Testing::TempDir;

TEST(WriteFileAtomically, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const auto file = dir.Path() / "a.json";
    ASSERT_TRUE(WriteFileAtomically(file, "a long first version", "test"));
    // Being shorter than the first text, this one would leave old bytes behind if the file were
    // overwritten in place without truncation.
    ASSERT_TRUE(WriteFileAtomically(file, "short", "test"));
    EXPECT_EQ(ReadText(file), "short");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(WriteFileAtomically, AFailureIsReportedWithItsArea) {
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "missing" / "a.json", "x", "designer"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("designer: cannot write"));
    EXPECT_THAT(log.lines[0], HasSubstr("missing/a.json"));
}

TEST(DataDir, IsCreatedOnFirstUse) {
    TempDir dir;
    const auto wanted = dir.Path() / "deeper" / "kelvara";
    DataDir::Set(wanted);
    EXPECT_EQ(DataDir::Get(), wanted);
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST(Log, ListenersGetEveryLineEvenWhenQuietAndCanLeave) {
    std::vector<std::string> a, b;
    Log::SetQuiet(true);
    const int ia = Log::AddListener([&](std::string_view s) { a.emplace_back(s); });
    // Declared before the lambda, which captures it by reference; AddListener has returned the
    // real id before the first Write runs the callback.
    int ib = 0;
    ib = Log::AddListener([&](std::string_view s) {
        b.emplace_back(s);
        Log::RemoveListener(ib);  // leaving from inside a call must be safe
    });
    Log::Write("one");
    Log::Write("two");
    Log::RemoveListener(ia);
    Log::Write("three");
    Log::SetQuiet(false);
    EXPECT_EQ(a, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(b, (std::vector<std::string>{"one"}));
}

}  // namespace
}  // namespace Kelvara

// What the reporting service leaves in analytics.jsonl when the file cannot take a report: only
// whole lines, one message, and never a wait.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "engine/base/analytics.h"
#include "engine/base/data_dir.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

using ::testing::HasSubstr;
using Testing::LogCapture;
using Testing::ReadText;
using Testing::TempDir;
using Testing::WriteText;
namespace fs = std::filesystem;

// A fresh built-in service writing into `dir`.
class AnalyticsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataDir::Set(dir_.Path());
        Analytics::SetInstance(nullptr);
    }
    void TearDown() override { Analytics::SetInstance(nullptr); }

    static void SendOne() {
        AnalyticsParams params;
        params.Add("level_number", 7);
        params.Add("level_name", "level_7");
        AnalyticsService& service = Analytics::GetInstance();
        service.ReportEvent("level_start", params);
        service.SendEventsNow();
    }
    // Whole lines, as an earlier run left them.
    static std::string Lines(size_t bytes) {
        std::string text;
        while (text.size() + 20 <= bytes)
            text += "{\"name\":\"earlier\"}\n";
        text += std::string(bytes - text.size() - 1, ' ') + "\n";
        return text;
    }
    fs::path File() const { return dir_.Path() / "analytics.jsonl"; }

    TempDir dir_;
};

// The file may grow only a few bytes more (the process's file size limit): the report starts,
// is cut short, and what was written of it is taken back.
TEST_F(AnalyticsFileTest, AWriteCutShortLeavesTheFileAsItWas) {
    const std::string before = Lines(300);
    WriteText(File(), before);
    LogCapture log;
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    tight.rlim_cur = before.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    SendOne();
    SendOne();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadText(File()), before);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("analytics: cannot write " + File().string() +
                                        ": File too large; reports are dropped"));
    // Room again: the next report is appended whole after the earlier lines.
    SendOne();
    EXPECT_EQ(ReadText(File()), before +
                                    Analytics::FormatReport("level_start",
                                                            [] {
                                                                AnalyticsParams p;
                                                                p.Add("level_number", 7);
                                                                p.Add("level_name", "level_7");
                                                                return p;
                                                            }()) +
                                    "\n");
}

// The case as a player meets it: a small disk filled to its last block.
TEST_F(AnalyticsFileTest, AFullDiskLeavesOnlyWholeLines) {
    const fs::path disk = dir_.Path() / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small disk here (needs root)";
    DataDir::Set(disk);
    const std::string before = Lines(4096 - 20);
    WriteText(disk / "analytics.jsonl", before);
    {
        // Every other block taken.
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    LogCapture log;
    SendOne();
    const std::string after = ReadText(disk / "analytics.jsonl");
    const bool saidNoSpace =
        !log.lines.empty() && log.lines[0].find("No space left on device") != std::string::npos;
    ::umount2(disk.c_str(), MNT_DETACH);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(saidNoSpace) << (log.lines.empty() ? "nothing said" : log.lines[0]);
}

// A folder or a pipe at the file's name: said once, dropped, and the game never waits on it.
TEST_F(AnalyticsFileTest, SomethingElseAtTheNameIsSaidOnceAndNeverWaitedOn) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* said;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, "Is a directory"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(File());
        Analytics::SetInstance(nullptr);
        c.make(File());
        LogCapture log;
        auto sending = std::async(std::launch::async, [] {
            SendOne();
            SendOne();
        });
        if (sending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A reader lets the stuck open go on, so the test can end.
            const int reader = ::open(File().c_str(), O_RDONLY | O_NONBLOCK);
            sending.wait();
            ::close(reader);
            ADD_FAILURE() << "the send waited for a reader";
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "analytics: cannot write " + File().string() + ": " + c.said +
                                    "; reports are dropped");
    }
}

}  // namespace
}  // namespace Kelvara

/*
 * Runs the atomic file write, the claim on the data folder and the clearing of leftover
 * temporaries against a real file system, then checks what is on disk and what was said. Each test
 * works in its own TempDir, but the folder given to DataDir::Set and the claim on it belong to the
 * whole process, so a test whose claim succeeds releases it again. Two tests fork, so that another
 * process can hold the folder or die in the middle of a save. The last two write through the
 * Settings store, whose saves pass through a temporary file beside settings.json.
 */
#include "engine/base/data_dir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "engine/base/json.h"
#include "engine/base/settings.h"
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

// Counts direct entries only: a subfolder or a link is one, whatever is behind it, and an empty
// folder gives 0. A missing folder throws, which fails the test.
int Entries(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

TEST(WriteFileAtomically, ALinkStaysALinkAndItsTargetChanges) {
    TempDir dir;
    fs::create_directories(dir.Path() / "elsewhere");
    WriteText(dir.Path() / "elsewhere" / "real.json", "old");
    // The target is relative, so it is resolved from the link's own folder and not from the
    // working directory.
    fs::create_symlink("elsewhere/real.json", dir.Path() / "link.json");
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "link.json", "new", "test"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.json"));
    EXPECT_EQ(ReadText(dir.Path() / "elsewhere" / "real.json"), "new");
    // The temporary went beside the target, and is gone.
    EXPECT_EQ(Entries(dir.Path() / "elsewhere"), 1);
    // The two are the folder "elsewhere" and the link; a temporary left beside the link would make
    // three.
    EXPECT_EQ(Entries(dir.Path()), 2);

    // A dangling link names the file to make.
    fs::create_symlink("elsewhere/made.json", dir.Path() / "dangling.json");
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "dangling.json", "made", "test"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.json"));
    EXPECT_EQ(ReadText(dir.Path() / "elsewhere" / "made.json"), "made");
}

TEST(WriteFileAtomically, APipeIsWrittenIntoAndADirectoryRefused) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string got;
    // Opening a pipe for writing normally waits for a reader, so the reader needs a thread of its
    // own. It ends when the writer closes the pipe, and got may be read only after the join.
    std::thread reader([&] { got = ReadText(fifo); });
    EXPECT_TRUE(WriteFileAtomically(fifo, "through the pipe", "test"));
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    // Renaming a temporary over the name would have left a regular file here, and the reader with
    // nothing.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

    fs::create_directories(dir.Path() / "folder");
    LogCapture log;
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "folder", "x", "test"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("is a directory"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
}

TEST(WriteFileAtomically, FailuresSayWhy) {
    TempDir dir;
    LogCapture log;
    // Missing parent folders are not made by the write; they are a failure like any other.
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "no" / "such" / "file", "x", "test"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("No such file or directory"));
}

TEST(DataDir, TemporariesOfAnInterruptedSaveAreRemoved) {
    TempDir dir;
    fs::create_directories(dir.Path() / "GAME" / "FaceJsons");
    WriteText(TemporaryNameFor(dir.Path() / "settings.json"), "{");
    WriteText(TemporaryNameFor(dir.Path() / "GAME" / "FaceJsons" / "a.json"), "[");
    WriteText(dir.Path() / "settings.json", "{}");
    WriteText(dir.Path() / "notes.tmp", "the player's own");
    // One temporary lies at the top and one two levels down, so the cleaning has to go into
    // subfolders. It must not go by the ending .tmp alone, or notes.tmp would be lost.
    EXPECT_EQ(DataDir::CleanTemporaries(dir.Path()), 2);
    EXPECT_EQ(Entries(dir.Path()), 3);  // settings.json, notes.tmp, GAME
    EXPECT_EQ(Entries(dir.Path() / "GAME" / "FaceJsons"), 0);
}

TEST(DataDir, OneGameAtATime) {
    TempDir dir;
    DataDir::Set(dir.Path() / "data");
    // Another process holds the folder...
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    // The child never goes back into the test body: it keeps its claim in pause() until the signal
    // comes, so it does not run the destructor of dir while the parent still uses the folder.
    if (holder == 0) {
        const bool ok = DataDir::Claim(nullptr);
        (void)!::write(ready[1], ok ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // This read waits for the child's byte, so the parent's claim below comes surely after the
    // child's.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    std::string error;
    EXPECT_FALSE(DataDir::Claim(&error));
    EXPECT_EQ(error,
              "data: " + (dir.Path() / "data").string() + ": is in use by another running game");
    // ...until it is killed, which frees it at once.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // waitpid has returned, so the holder is fully gone and this result does not depend on timing.
    EXPECT_TRUE(DataDir::Claim(&error)) << error;
    DataDir::Release();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(DataDir, AFileInThePlaceOfTheFolderIsSaid) {
    TempDir dir;
    WriteText(dir.Path() / "file", "x");
    std::string error;
    DataDir::Set(dir.Path() / "file");
    EXPECT_FALSE(DataDir::Claim(&error));
    EXPECT_EQ(error, "data: " + (dir.Path() / "file").string() + ": is not a folder");
    // Now a parent of the folder is a plain file, so the failure comes from making the folder and
    // carries the system's reason.
    DataDir::Set(dir.Path() / "file" / "below");
    EXPECT_FALSE(DataDir::Claim(&error));
    EXPECT_THAT(error, HasSubstr("cannot be created (Not a directory)"));
}

// Something else at the lock file's name: the message names the lock file and what it is.
TEST(DataDir, ALockFileThatIsNotAFileIsNamed) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& lock);
        const char* said;
    };
    // The link's target is its own file name, so following it leads back to itself and never
    // reaches a file.
    const Case cases[] = {
        {"folder", [](const fs::path& lock) { fs::create_directories(lock); }, "is a folder"},
        {"link loop", [](const fs::path& lock) { fs::create_symlink(lock.filename(), lock); },
         "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path lock = dir.Path() / ".kelvara.lock";
        c.make(lock);
        DataDir::Set(dir.Path());
        std::string error;
        EXPECT_FALSE(DataDir::Claim(&error));
        EXPECT_EQ(error,
                  "data: " + lock.string() + ": the game's lock file " + c.said + "; remove it");
        // Should a claim succeed against expectation, it is given up here and does not disturb the
        // next case.
        DataDir::Release();
    }
}

// A folder left at the settings' temporary name: gone at start when empty; when it holds
// something it stays, and a failed save names it rather than the settings file alone.
TEST(DataDir, AFolderAtATemporaryNameIsRemovedOrNamed) {
    TempDir dir;
    const fs::path temp = TemporaryNameFor(dir.Path() / "settings.json");
    fs::create_directories(temp);
    DataDir::Set(dir.Path());
    std::string error;
    ASSERT_TRUE(DataDir::Claim(&error)) << error;
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(Settings::SetInt("Coins", 5));
    DataDir::Release();

    fs::create_directories(temp);
    WriteText(temp / "notes.txt", "someone's own");
    // A second claim stands for the next start. The temporary folder now holds a file, so it has
    // to survive the clearing, and the claim succeeds all the same.
    ASSERT_TRUE(DataDir::Claim(&error)) << error;
    EXPECT_TRUE(fs::exists(temp / "notes.txt"));
    LogCapture log;
    EXPECT_FALSE(Settings::SetInt("Coins", 6));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "settings: cannot write " + (dir.Path() / "settings.json").string() +
                                ": its temporary " + temp.string() +
                                " cannot be written (Is a directory)");
    DataDir::Release();
    // The failed save of 6 left the earlier 5 in place. The comparison also fixes the layout: two
    // spaces of indent and a newline at the end.
    EXPECT_EQ(ReadText(dir.Path() / "settings.json"), "{\n  \"Coins\": 5\n}\n");
}

// A child saves the settings in a loop and is killed at a random moment, many times: the file
// is always the old or the new state, whole, and nothing else is left beside it.
TEST(DataDir, KilledMidSaveTheStoreIsAlwaysWhole) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.json";
    // A fixed seed repeats the same delays in each run, though scheduling still moves the point
    // where the kill lands.
    std::mt19937 rng(12345);
    int trials = 0, losses = 0, leftovers = 0, lastSeen = -1;
    for (; trials < 300; ++trials) {
        const pid_t child = ::fork();
        if (child == 0) {
            DataDir::Set(dir.Path());
            // Each child counts on from the stored number: with 40 in the file it saves 41, 42 and
            // so on. The number may therefore never fall from one trial to the next.
            const int32_t start = Settings::GetInt("n", 0);
            for (int32_t i = 1;; ++i)
                Settings::SetInt("n", start + i);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so nobody is writing any more and what is removed here is
        // truly left over.
        leftovers += DataDir::CleanTemporaries(dir.Path());
        if (!fs::exists(file))
            continue;  // killed before its first save
        std::string error;
        const auto json = Json::ParseSorted(ReadText(file), file.string(), &error);
        const bool whole =
            json && json->is_object() && json->contains("n") && (*json)["n"].is_number_integer();
        const int n = whole ? (*json)["n"].get<int>() : -1;
        // The test of whole comes first because json may hold nothing after a failed parse. An
        // equal number is fine: if 40 was seen last and the child died before saving, 40 is still
        // there, while 39 would mean a lost save.
        if (!whole || json->size() != 1 || n < lastSeen) {
            ADD_FAILURE() << "trial " << trials << ": " << ReadText(file) << " after " << lastSeen;
            ++losses;
            continue;
        }
        lastSeen = n;
        EXPECT_EQ(Entries(dir.Path()), 1) << "trial " << trials;
    }
    std::printf(
        "kill trials: %d, broken or lost states: %d, temporaries left and removed: %d, "
        "saves reached: %d\n",
        trials, losses, leftovers, lastSeen);
    EXPECT_EQ(losses, 0);
    // If no child had ever reached a save, zero losses would prove nothing.
    EXPECT_GT(lastSeen, 0);
}

}  // namespace
}  // namespace Kelvara

/*
 * Checks the settings store through its calls and through settings.json itself: values after a
 * reload, damaged files, links, and writes that fail. The store belongs to the whole process and
 * keeps its values in memory, so tests call ReloadForTests where the next read has to come from
 * the file. Failures are made with real obstacles, such as a folder standing at the temporary's
 * name or permissions taken away. Where the number of writes matters, a change listener on DataDir
 * counts them.
 */
#include "engine/base/settings.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "engine/base/data_dir.h"
#include "engine/base/log.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

using ::testing::HasSubstr;
using Testing::LogCapture;
using Testing::ReadText;
using Testing::TempDir;
using Testing::WriteText;

// The framework builds a new fixture for each test, so each starts in a fresh folder. TearDown
// runs before the member dir is destroyed and drops the values in memory, so they do not reach the
// next test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { DataDir::Set(dir.Path()); }
    void TearDown() override { Settings::ReloadForTests(); }

    std::filesystem::path File() const { return dir.Path() / "settings.json"; }
    // Files moved aside as settings.json.corrupt-<time>.
    std::vector<std::filesystem::path> CorruptFiles() const {
        std::vector<std::filesystem::path> out;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test and settings.json itself does not count. The order of the result is not defined,
        // which matters only if there is more than one.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
                out.push_back(e.path());
        return out;
    }

    TempDir dir;
};

TEST_F(SettingsTest, ValuesSurviveAReload) {
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetInt("Level", 7), 7);
    ASSERT_TRUE(Settings::SetInt("Level", 3));
    // The smallest int32_t, written as a difference because 2147483648 does not fit an int before
    // the minus sign is applied.
    ASSERT_TRUE(Settings::SetInt("Coins", -2147483647 - 1));
    Settings::ReloadForTests();
    EXPECT_TRUE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetInt("Level"), 3);
    EXPECT_EQ(Settings::GetInt("Coins"), -2147483647 - 1);
    // The first read found no file at all, and that must not be treated as a broken one.
    EXPECT_TRUE(CorruptFiles().empty());
}

TEST_F(SettingsTest, DeleteAllEmptiesTheFileToo) {
    Settings::SetInt("Level", 3);
    ASSERT_TRUE(Settings::DeleteAll());
    EXPECT_FALSE(Settings::HasKey("Level"));
    // Without the reload the emptied memory alone would satisfy the checks below.
    Settings::ReloadForTests();
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetInt("Level"), 0);
}

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits. A key that is not in kept must be missing from the store after
// loading.
struct BadFile {
    const char* name;
    const char* text;
    std::map<std::string, int32_t> kept;
    bool wholeFileBad;  // one log line, nothing kept
};

// Adds the table row to the plain fixture, so the folder and the reload at the end work as in the
// other tests.
class SettingsBadFileTest : public SettingsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsBadFileTest, KeepsWhatIsGoodAndTheBadFileAside) {
    const BadFile& c = GetParam();
    WriteText(File(), c.text);
    // Capturing has to start before the first use of the store, since that is when the file is
    // read and complained about.
    LogCapture log;

    // Checks both directions for the three keys: in the row WrongTypes, Level must be there with
    // 4, while Coins and Sounds must not exist at all. HasKey is asked because GetInt gives 0 for
    // a missing key as well as for a stored 0.
    auto expectKept = [&] {
        for (const char* key : {"Level", "Coins", "Sounds"}) {
            auto it = c.kept.find(key);
            EXPECT_EQ(Settings::HasKey(key), it != c.kept.end()) << key;
            if (it != c.kept.end()) {
                EXPECT_EQ(Settings::GetInt(key), it->second) << key;
            }
        }
    };
    expectKept();
    const auto aside = CorruptFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), c.text);  // the player's file, byte for byte

    ASSERT_FALSE(log.lines.empty());
    for (const std::string& line : log.lines) {
        EXPECT_THAT(line, HasSubstr("settings: "));
        EXPECT_THAT(line, HasSubstr(File().string()));
    }
    // For a file that is bad only in part, the number of lines is left open.
    if (c.wholeFileBad) {
        EXPECT_EQ(log.lines.size(), 1u);
    }

    // What is left in settings.json reads back as the same store, without complaints.
    Settings::ReloadForTests();
    // From here on only complaints about the file that the first load left behind are counted.
    log.lines.clear();
    expectKept();
    EXPECT_TRUE(log.lines.empty());
    // Still the one from the first load: the second found nothing to move aside.
    EXPECT_EQ(CorruptFiles().size(), 1u);
}

// The rows marked true cannot be read as an object at all. In the others each value is judged
// alone: 2147483648 and -2147483649 lie one step outside int32_t and are dropped, not clamped. 1e3
// is a whole number but is written as a floating one, so it is dropped like 2.5.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsBadFileTest,
    ::testing::Values(
        BadFile{"Empty", "", {}, true}, BadFile{"Truncated", "{\"Level\": 3, \"Coi", {}, true},
        BadFile{"NotJson", "Level=3\n", {}, true}, BadFile{"AnArray", "[1, 2, 3]", {}, true},
        BadFile{"AString", "\"Level\"", {}, true},
        BadFile{
            "WrongTypes", R"({"Level": 4, "Coins": "ten", "Sounds": true})", {{"Level", 4}}, false},
        BadFile{"HugeNumbers",
                R"({"Level": 2147483648, "Coins": 12, "Sounds": -2147483649})",
                {{"Coins", 12}},
                false},
        BadFile{"Floats", R"({"Level": 2.5, "Coins": 1e3, "Sounds": 1})", {{"Sounds", 1}}, false},
        BadFile{"NestedValue",
                R"({"Level": [3], "Coins": {"a": 1}, "Sounds": 0})",
                {{"Sounds", 0}},
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Seconds to load a file of n keys and save it twice.
double LoadAndSave(const std::filesystem::path& file, int n) {
    std::string text = "{";
    // The first key gets no comma before it: {"k0": 0,"k1": 1}.
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    WriteText(file, text + "}");
    Settings::ReloadForTests();
    // The clock starts after the file is made; the first GetInt then does the loading. The saves
    // cover both a changed key and a new one, so n must be greater than 5 for k5 to exist already.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Settings::GetInt("k" + std::to_string(n - 1)), n - 1);
    EXPECT_TRUE(Settings::SetInt("k5", -5));
    EXPECT_TRUE(Settings::SetInt("new", 1));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(SettingsTest, ManyKeysLoadAndSaveInLinearTime) {
    // The factor 9 lies between 4 for linear and 16 for quadratic growth, and 0.05 s absorbs noise
    // in short runs. With 0.02 s for the small file the limit is 0.23 s, where linear growth needs
    // 0.08 s and quadratic 0.32 s.
    const double small = LoadAndSave(File(), 25000);
    const double large = LoadAndSave(File(), 100000);
    std::printf("settings, load and two saves: 25k keys %.3f s, 100k keys %.3f s\n", small, large);
    // Four times the keys: about four times the time, not sixteen.
    EXPECT_LT(large, 9 * small + 0.05);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(large, 5.0);  // well under a second in an optimised build
#endif
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt("k5"), -5);
    // This key exists only in the larger file, which replaced the smaller one.
    EXPECT_EQ(Settings::GetInt("k77777"), 77777);
}

TEST_F(SettingsTest, ALinkedFileStaysALink) {
    const auto real = dir.Path() / "kept-elsewhere.json";
    WriteText(real, "{\"Level\": 2}");
    std::filesystem::create_symlink(real, File());
    ASSERT_TRUE(Settings::SetInt("Level", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    // The new value has to arrive in the target; a store that replaced the link would leave 2
    // here.
    EXPECT_THAT(ReadText(real), HasSubstr("\"Level\": 3"));
}

TEST_F(SettingsTest, AFileUnreadableForItsPermissionsIsLeftAlone) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteText(File(), "{\"Level\": 9}");
    std::filesystem::permissions(File(), std::filesystem::perms::none);
    {
        LogCapture log;
        // The caller's default comes back, as if the key were missing, and not the 9 that cannot
        // be read.
        EXPECT_EQ(Settings::GetInt("Level", 1), 1);
        EXPECT_FALSE(Settings::SetInt("Level", 2));  // never written over
        ASSERT_FALSE(log.lines.empty());
        EXPECT_THAT(log.lines[0], HasSubstr("Permission denied"));
        EXPECT_THAT(log.lines[0], HasSubstr("left as it is"));
    }
    // Reading is allowed again only so that the test itself can compare the contents.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadText(File()), "{\"Level\": 9}");
    // A file that cannot be opened is not a broken one, so it is not moved aside either.
    EXPECT_TRUE(CorruptFiles().empty());
}

TEST_F(SettingsTest, ALeftoverTemporaryFileIsIgnored) {
    Settings::SetInt("Level", 5);
    // What a run killed in the middle of a write leaves behind.
    WriteText(TemporaryNameFor(File()), "{\"Level\": 1");
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt("Level"), 5);
    // The leftover must not block the next save, which needs the same temporary name.
    ASSERT_TRUE(Settings::SetInt("Level", 6));
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt("Level"), 6);
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileAndIsRetried) {
    ASSERT_TRUE(Settings::SetInt("Level", 5));
    const std::string before = ReadText(File());
    // The temporary file cannot be made: a folder stands where it would go.
    const auto blocker = TemporaryNameFor(File());
    std::filesystem::create_directory(blocker);
    {
        LogCapture log;
        EXPECT_FALSE(Settings::SetInt("Level", 6));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr("settings: cannot write"));
    }
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_EQ(Settings::GetInt("Level"), 6);  // this run goes on with the new value

    // Setting the same value again must not claim success while the file is behind.
    std::filesystem::remove(blocker);
    // The store already holds 6 in memory, and normally an unchanged value is not written. It has
    // to remember that the last save failed; otherwise it would return true here with 5 still in
    // the file.
    EXPECT_TRUE(Settings::SetInt("Level", 6));
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt("Level"), 6);
}

// A full disk fails every save the same way: stderr says so once, not once a key, and again
// only after a save has gone through in between.
TEST_F(SettingsTest, ARepeatedFailureIsSaidOnceOnStderr) {
    ASSERT_TRUE(Settings::SetInt("Level", 5));
    const auto blocker = TemporaryNameFor(File());
    std::filesystem::create_directory(blocker);
    WriteText(blocker / "keep", "x");  // a folder that holds something is not cleared
    // Counts how often the message appears on the real stderr while saves runs. The search goes on
    // one character after each hit, so it moves forward and ends at npos.
    const auto failuresOnStderr = [](auto&& saves) {
        ::testing::internal::CaptureStderr();
        saves();
        const std::string err = ::testing::internal::GetCapturedStderr();
        size_t n = 0;
        for (size_t at = err.find("settings: cannot write"); at != std::string::npos;
             at = err.find("settings: cannot write", at + 1))
            ++n;
        return n;
    };
    // Nine different keys fail for the same reason and give one message, so the repeat is judged
    // by the failure and not by the key.
    EXPECT_EQ(failuresOnStderr([] {
                  for (int i = 0; i < 9; ++i)
                      EXPECT_FALSE(Settings::SetInt("Key" + std::to_string(i), i));
              }),
              1u);
    std::filesystem::remove_all(blocker);
    // The save that goes through in between is what makes the next failure news again.
    ASSERT_TRUE(Settings::SetInt("Level", 6));
    std::filesystem::create_directory(blocker);
    WriteText(blocker / "keep", "x");
    EXPECT_EQ(failuresOnStderr([] { EXPECT_FALSE(Settings::SetInt("Level", 7)); }), 1u);
    // Holding back repeats must not have silenced the log as a whole.
    EXPECT_FALSE(Log::IsQuiet());
    std::filesystem::remove_all(blocker);
}

// A back end that keeps the data folder in memory (the browser) copies it out when told.
int changes = 0;

TEST_F(SettingsTest, TheChangeListenerHearsEachWriteAndMoveAsideButNoFailedWrite) {
    changes = 0;
    // The plus turns the lambda into a plain function pointer. That works only without captures,
    // which is why the counter lies outside the test.
    DataDir::SetChangeListener(+[] { ++changes; });
    ASSERT_TRUE(Settings::SetInt("Level", 5));
    EXPECT_EQ(changes, 1);

    const auto blocker = TemporaryNameFor(File());
    std::filesystem::create_directory(blocker);
    {
        LogCapture log;
        EXPECT_FALSE(Settings::SetInt("Level", 6));
    }
    EXPECT_EQ(changes, 1);
    std::filesystem::remove(blocker);

    // A broken file moved aside is a change too (and nothing is written over it).
    WriteText(File(), "{\"Level\": ");
    Settings::ReloadForTests();
    {
        LogCapture log;
        EXPECT_EQ(Settings::GetInt("Level"), 0);
    }
    // One for the first save and one for the move aside; writing a fresh settings.json as well
    // would have made it three.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(CorruptFiles().size(), 1u);
    // The listener would otherwise stay in place and go on counting in later tests.
    DataDir::SetChangeListener(nullptr);
}

// Values that belong together go in one write, and a write that changes nothing is not made.
TEST_F(SettingsTest, SeveralValuesAreStoredInOneWrite) {
    changes = 0;
    DataDir::SetChangeListener(+[] { ++changes; });
    const Settings::Entry progress[] = {{"Level", 4}, {"Coins", 250}, {"RealLevelIndex", 5}};
    ASSERT_TRUE(Settings::SetInts(progress));
    EXPECT_EQ(changes, 1);
    // The second call still returns true, because the file already holds these values, but the
    // listener hears nothing.
    ASSERT_TRUE(Settings::SetInts(progress));
    EXPECT_EQ(changes, 1);
    Settings::ReloadForTests();
    EXPECT_EQ(Settings::GetInt("Level"), 4);
    EXPECT_EQ(Settings::GetInt("Coins"), 250);
    EXPECT_EQ(Settings::GetInt("RealLevelIndex"), 5);
    DataDir::SetChangeListener(nullptr);
}

TEST_F(SettingsTest, AnUnwritableFolderLeavesTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_TRUE(Settings::SetInt("Level", 5));
    const std::string before = ReadText(File());
    // Files in the folder can still be found and opened, but none can be created. settings.json
    // itself stays writable, so the check at the end also shows that the save does not fall back
    // to writing over it directly.
    std::filesystem::permissions(
        dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    LogCapture log;
    EXPECT_FALSE(Settings::SetInt("Level", 6));
    // Given back before the fixture is destroyed, since entries cannot be removed from a read-only
    // folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadText(File()), before);
}

TEST_F(SettingsTest, ChangingTheDataFolderReadsThatFolder) {
    Settings::SetInt("Level", 5);
    TempDir other;
    WriteText(other.Path() / "settings.json", R"({"Level": 9})");
    // No ReloadForTests here: the change of folder alone has to drop the 5 held in memory.
    DataDir::Set(other.Path());
    EXPECT_EQ(Settings::GetInt("Level"), 9);
}

}  // namespace
}  // namespace Kelvara

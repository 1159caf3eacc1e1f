// The program against broken files, odd output targets, a second game and signals: each case
// once crashed it, lost the player's files or reported a failure as success.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Runs the built program as a separate process and judges it by exit code, printed text and the
// files it leaves. A fixture gives a case its own folder with a data folder inside; the case
// writes a broken file or picks an awkward target, calls Run, then reads the text kept from that
// run. In these cases 2 means a bad command line or script, 1 a failure of content, data folder or
// output, and 128 plus the signal a stopped run. Cases that need a live process go through Spawn,
// WaitForLock and Wait, in that order.
extern char** environ;

namespace {

using CliSupport::Quote;
using CliSupport::ReadText;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Builds valid JSON, so that depth is the only thing to object to: Nested(3) is "[[[]]]".
std::string Nested(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

// Keeps the data folder one level below the case's own folder, so scripts, captured output and
// state files lie beside the player's files and not among them.
class HardeningCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CliSupport::MakeTestFolder("kelvara-hard");
        data = dir / "data";
        fs::create_directories(data);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Takes the arguments as one piece of command line, not a list, so paths in it go through
    // Quote or P first. Checks on `output` must come before the next Run, which captures its text
    // in the same place.
    int Run(const std::string& args, const std::string& env = "") {
        return CliSupport::RunKelvara("--data-dir " + Quote(data.string()) + " " + args,
                                      dir / "output.txt", output, env);
    }
    // Names a file in the case's folder, not in the data folder; paths under `data` are quoted by
    // hand.
    std::string P(const std::string& name) const { return Quote((dir / name).string()); }
    // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so
    // the text is on disk before the next Run starts. It does not create folders: the parent must
    // exist.
    void Write(const fs::path& file, const std::string& text) const {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A copy of the game's assets to break, for KELVARA_ASSETS.
    fs::path Assets() const {
        const fs::path copy = dir / "assets";
        // Copies on the first call only. Later calls return the same folder with the case's edits
        // still in it, which lets a test call AssetsEnv after breaking a file.
        if (!fs::exists(copy))
            fs::copy(fs::path(KELVARA_SOURCE_DIR) / "assets", copy, fs::copy_options::recursive);
        return copy;
    }
    // The closing space parts the assignment from the command that follows it.
    std::string AssetsEnv() const { return "KELVARA_ASSETS=" + Quote(Assets().string()) + " "; }

    // Starts kelvara in the background (stdout and stderr into output.txt); returns its pid.
    pid_t Spawn(const std::vector<std::string>& args) {
        // These strings own the text that argv points into, so the vector must stay unchanged and
        // alive until posix_spawn returns.
        std::vector<std::string> all = {KELVARA_EXE, "--data-dir", data.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // By reference, since pointers into per-iteration copies would dangle.
        for (std::string& a : all)
            argv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A file apart from the output.txt of Run, so a Run made while this process lives does not
        // overwrite its text.
        const std::string out = (dir / "spawned.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // File actions are carried out in the order they were added: descriptor 1 has to be the
        // file already when 2 is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        // No shell stands between, so the pid is the game's own and a signal sent to it reaches
        // the game directly.
        EXPECT_EQ(posix_spawn(&pid, KELVARA_EXE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Blocks until the process ends and folds both endings into one number, as shells do: exit
    // code 3 gives 3, death by SIGKILL (9) gives 137. An exit with code 137 would look the same.
    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // True once some process holds the data folder's lock.
    bool FolderIsLocked() const {
        // Opened without O_CREAT, so the probe never makes the lock file itself; a missing file
        // counts as not locked.
        const int fd = ::open((data / ".kelvara.lock").c_str(), O_RDWR);
        if (fd < 0)
            return false;
        // LOCK_NB makes flock fail at once instead of waiting for the holder. If it succeeds,
        // nobody held the lock, and closing the descriptor gives it back.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    }
    bool WaitForLock() const {
        // At most 500 pauses of 10 ms, about 5 s, then one last probe decides the answer. The loop
        // ends early as soon as a probe finds the lock taken.
        for (int i = 0; i < 500 && !FolderIsLocked(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FolderIsLocked();
    }

    fs::path dir, data;
    // Standard output and errors of the latest Run; text of a spawned game is not here.
    std::string output;
};

// ---- Broken input ------------------------------------------------------------------------

TEST_F(HardeningCli, DeeplyNestedSettingsAreKeptAsideAndTheGameStarts) {
    Write(data / "settings.json", "{\"Level\": " + Nested(60000) + "}");
    ASSERT_EQ(Run("--headless --frames 2"), 0) << output.substr(0, 300);
    EXPECT_THAT(output, HasSubstr("nested deeper than"));
    // The settings file is over 120000 characters long, so this bound shows that its text is not
    // echoed in the message.
    EXPECT_LT(output.size(), 2000u);
    bool aside = false;
    // rfind from position 0 can match only at the start, which makes it a prefix test; the rest of
    // the name is left open.
    for (const auto& e : fs::directory_iterator(data))
        aside |= e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0;
    EXPECT_TRUE(aside);
}

TEST_F(HardeningCli, DeeplyNestedContentIsAClearError) {
    const fs::path catalogue = Assets() / "catalogue.json";
    std::string text = ReadText(catalogue);
    const std::string spray = "\"sprayPrefab\": \"Spray\"";
    // Without this check, a catalogue worded differently would make the replace below throw
    // instead of failing with a clear line.
    ASSERT_NE(text.find(spray), std::string::npos);
    // Only the value is exchanged, so the catalogue stays well-formed JSON and its depth is what
    // stops the load.
    text.replace(text.find(spray), spray.size(), "\"sprayPrefab\": " + Nested(60000));
    Write(catalogue, text);
    EXPECT_EQ(Run("--headless --frames 2", AssetsEnv()), 1);
    EXPECT_THAT(output, HasSubstr("content: "));
    EXPECT_THAT(output, HasSubstr("catalogue.json"));
    EXPECT_THAT(output, HasSubstr("nested deeper than"));
}

// Each value was once taken as it came: infinity, a camera at 3e38, a face view in the spray's
// slot, an unsigned number wrapped round.
TEST_F(HardeningCli, ContentValuesOutOfTheirRangeStopTheLoadNamingTheirPlace) {
    using Json = nlohmann::ordered_json;
    const fs::path assets = Assets();
    // Both originals are parsed before the loop first writes to the copy, so every case starts
    // from unbroken content.
    const Json levels = Json::parse(ReadText(assets / "levels.json"));
    const Json catalogue = Json::parse(ReadText(assets / "catalogue.json"));
    // Returns a reference into the document passed in, so an edit lands in the JSON that gets
    // written. It throws on an unknown name, since a case that changed nothing would test nothing.
    auto templateNamed = [&](Json& cat, const std::string& name) -> Json& {
        for (Json& t : cat["templates"])
            if (t["name"] == name)
                return t;
        throw std::runtime_error("no template " + name);
    };
    // `change` breaks one value in fresh copies of the two documents; `message` is a part of the
    // text the run must then print.
    struct Case {
        std::function<void(Json& levels, Json& catalogue)> change;
        std::string message;
    };
    const std::string step = "content: assets/levels.json: level 0: step 0: ";
    const std::string cat = "content: assets/catalogue.json: ";
    // 1e300 is finite as a double but beyond the range of a float, and 18446744073709551615 is
    // 2^64 - 1, which cut to 32 signed bits would be -1. The field of view is tried at both ends,
    // 0 and 180, as well as outside them.
    const Case cases[] = {
        {[](Json& l, Json&) { l["levels"][0]["steps"][0]["score"] = 1e300; },
         step + "\"score\": is not a number from 0 to 1"},
        {[](Json& l, Json&) { l["levels"][0]["steps"][0]["paintFillAmount"] = 1e300; },
         step + "\"paintFillAmount\": is not a number from 0 to 1"},
        {[](Json& l, Json&) { l["levels"][0]["id"] = uint64_t(18446744073709551615u); },
         "content: assets/levels.json: level 0: \"id\": is not a 32-bit integer"},
        {[](Json& l, Json&) { l["levels"][0]["steps"][0]["facePrefab"] = "FacePaint"; },
         step + "\"facePrefab\": \"FacePaint\" is a paint view; a fromBoxToSphere step needs"},
        {[](Json&, Json& c) { c["scene"]["fieldOfView"] = 0; }, cat + "scene: \"fieldOfView\""},
        {[](Json&, Json& c) { c["scene"]["fieldOfView"] = 180; }, cat + "scene: \"fieldOfView\""},
        {[](Json&, Json& c) { c["scene"]["fieldOfView"] = -52; }, cat + "scene: \"fieldOfView\""},
        {[](Json&, Json& c) { c["scene"]["fieldOfView"] = 1e300; }, cat + "scene: \"fieldOfView\""},
        {[](Json&, Json& c) {
             // 3e38 still fits in a float, whose largest value is about 3.4e38, so a test for
             // infinity alone would let it through.
             c["scene"]["cameraPosition"] = {3e38, 1, 1};
         },
         cat + "scene: \"cameraPosition\" is not [x, y, z], every number from -1000 to 1000"},
        {[&](Json&, Json& c) { templateNamed(c, "Contour0")["width"] = 0; },
         cat + "template 3 (Contour0): \"width\" must be a number above 0"},
        {[&](Json&, Json& c) { templateNamed(c, "Contour0")["width"] = -1; },
         "\"width\" must be a number above 0"},
        {[&](Json&, Json& c) { templateNamed(c, "Contour0")["height"] = "wide"; },
         "\"height\" must be a number above 0"},
        {[](Json&, Json& c) { c["prefabs"]["sprayPrefab"] = "FaceBox"; },
         cat + "prefabs: \"sprayPrefab\": \"FaceBox\" is a faceView template, not a spray"},
        {[](Json&, Json& c) { c["prefabs"]["eyesPrefabs"][1] = "Contour0"; },
         cat + "prefabs: \"eyesPrefabs\" entry 1: \"Contour0\" is a contour template"},
        {[&](Json&, Json& c) {
             // This is 2^32 + 4: narrowed to 32 bits it becomes 4, so the check has to see the
             // number before it is narrowed.
             templateNamed(c, "FaceSculpt")["deformationPoints"][0]["index"] = 4294967300u;
         },
         cat + "template 1 (FaceSculpt): deformation point 0: \"index\" must be a lattice point"},
    };
    for (const Case& c : cases) {
        // Fresh copies each time, and both files are rewritten below, so the fault of the previous
        // case is gone and each run meets just one.
        Json l = levels, k = catalogue;
        c.change(l, k);
        Write(assets / "levels.json", l.dump(1));
        Write(assets / "catalogue.json", k.dump(1));
        EXPECT_EQ(Run("--headless --frames 2", AssetsEnv()), 1) << c.message;
        EXPECT_THAT(output, HasSubstr(c.message));
    }
}

TEST_F(HardeningCli, ATruncatedFontIsNamedAndTheFallbackUsed) {
    // The copy of the assets gets a font of its own, cut short; the game takes it first.
    const fs::path font = Assets() / "fonts" / "DejaVuSans-Bold.ttf";
    fs::create_directories(font.parent_path());
    const std::string whole = ReadText("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // The longest cut is 300000 bytes; a font no larger than that would be copied whole and not be
    // truncated at all.
    ASSERT_GT(whole.size(), 300000u);
    for (size_t size : {1000u, 60000u, 300000u}) {
        Write(font, whole.substr(0, size));
        // A bad font does not fail the run: the exit code stays 0 and the message is the only
        // sign.
        EXPECT_EQ(Run("--offscreen --frames 3 --seed 1", AssetsEnv()), 0) << size << output;
        EXPECT_THAT(output, HasSubstr("font file " + font.string() + ": is truncated")) << size;
    }
}

TEST_F(HardeningCli, LongInputIsCutInMessages) {
    const std::string huge(1 << 20, '7');
    const fs::path script = dir / "s.jsonl";
    // Over a million digits, then an x that makes the line invalid; the message has to point at
    // the line without repeating it.
    Write(script, "{\"t\":0,\"wheel\":" + huge + "x}\n");
    EXPECT_EQ(Run("--headless --script " + Quote(script.string())), 2);
    EXPECT_THAT(output, HasSubstr("line 1: not JSON"));
    EXPECT_LT(output.size(), 1000u);
    // One argument may hold at most 128 KiB.
    EXPECT_EQ(Run("--headless --seed " + huge.substr(0, 100000)), 2);
    EXPECT_LT(output.size(), 1000u);
    // Here the long text is the option's name, where the run before had it as a value.
    EXPECT_EQ(Run("--headless --" + huge.substr(0, 100000)), 2);
    EXPECT_LT(output.size(), 1000u);
    // Key and value are both over a million characters. Unlike a bad script, a bad setting is only
    // reported, and the game still runs.
    Write(data / "settings.json", "{\"" + huge + "\": \"" + huge + "\"}");
    EXPECT_EQ(Run("--headless --frames 1"), 0);
    EXPECT_THAT(output, HasSubstr("is not a 32-bit integer"));
    EXPECT_LT(output.size(), 1000u);
}

// ---- Scripts ------------------------------------------------------------------------------

TEST_F(HardeningCli, SmallerFaultsOfTheCommandLine) {
    EXPECT_EQ(Run("--help=x"), 2);
    EXPECT_THAT(output, HasSubstr("--help: takes no value"));
    // One size range, the one every kind of run can draw.
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_THAT(output, HasSubstr("from 16 to 8192"));
    // Each size is one step outside the range, the first in width below 16, the second in height
    // above 8192.
    for (const char* size : {"15x100", "100x8193"}) {
        EXPECT_EQ(Run(std::string("--headless --frames 1 --size ") + size), 2) << size;
        EXPECT_THAT(output, HasSubstr("sizes from 16 to 8192")) << size;
    }
    // Both limits belong to the range: this one run takes the smallest width with the greatest
    // height.
    EXPECT_EQ(Run("--headless --frames 1 --size 16x8192"), 0) << output;
    // The system's reason goes with "cannot".
    EXPECT_EQ(Run("--headless --script " + P("missing.jsonl")), 2);
    EXPECT_THAT(output, HasSubstr("missing.jsonl: cannot be read (No such file or directory)"));
    // An unreadable script above gives 2, but an output that cannot be opened gives 1.
    EXPECT_EQ(Run("--headless --frames 1 --events " + P("no/folder/e.jsonl")), 1);
    EXPECT_THAT(output, HasSubstr("e.jsonl: No such file or directory"));
}

TEST_F(HardeningCli, FarFutureTimesAreABadScriptLine) {
    // The last case breaks the limit only by its sum: the drag starts at 86000 s and lasts 1000 s,
    // so it is the end, 87000 s, that is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"t\":1e300,\"down\":[1,1]}\n", "line 1: \"t\" must be a number of seconds"},
        {"{\"t\":18446744073709551615,\"down\":[1,1]}\n", "line 1: \"t\" must be"},
        {"{\"t\":0,\"drag\":[[0,0],[1,1]],\"duration\":1e300}\n", "line 1: \"duration\" must be"},
        {"{\"t\":86000,\"drag\":[[0,0],[1,1]],\"duration\":1000}\n", "line 1: ends at 87000 s"},
    };
    for (const auto& [text, message] : cases) {
        const fs::path script = dir / "far.jsonl";
        Write(script, text);
        EXPECT_EQ(Run("--headless --script " + Quote(script.string())), 2) << text;
        EXPECT_THAT(output, HasSubstr(message)) << text;
    }
}

TEST_F(HardeningCli, AnActionAfterTheRunsEndIsWarnedAbout) {
    const fs::path script = dir / "late.jsonl";
    Write(script, "{\"t\":0.1,\"down\":[1,1]}\n{\"t\":5,\"up\":[1,1]}\n");
    EXPECT_EQ(Run("--headless --seconds 1 --script " + Quote(script.string())), 0);
    EXPECT_THAT(output, HasSubstr("line 2: at 5 s, after the run ends at 1 s"));
    // The end is worked out from the frame count too: 30 frames at 60 a second make 0.5 s. The
    // late action is a warning, so the exit code stays 0.
    EXPECT_EQ(Run("--headless --frames 30 --script " + Quote(script.string())), 0);
    EXPECT_THAT(output, HasSubstr("line 2: at 5 s, after the run ends at 0.5 s"));
}

TEST_F(HardeningCli, ADragBetweenWorldPointsWorksOnTheFirstFrame) {
    const fs::path script = dir / "drag.jsonl";
    // Starting at 0 s makes the world points be turned into screen points on the very first frame,
    // when the camera must already be in place.
    Write(script, "{\"t\":0,\"drag_world\":[[0,1,0],[0.2,1.1,0]],\"duration\":0.2}\n");
    EXPECT_EQ(Run("--headless --script " + Quote(script.string())), 0) << output;
    EXPECT_THAT(output, Not(HasSubstr("not in front of the camera")));
}

TEST_F(HardeningCli, AClickOnAButtonOutOfReachSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        // Before the level starts the step buttons are there, switched off.
        {"{\"t\":0.5,\"click\":\"stepDoneButton\"}",
         "the button \"stepDoneButton\" is hidden: it or a parent is inactive"},
        // The main screen has faded out by 3 s.
        {"{\"t\":3,\"click\":\"soundsButton\"}", "the button \"soundsButton\" cannot be pressed"},
        {"{\"t\":0.5,\"click\":\"noSuchButton\"}", "no button named noSuchButton"},
    };
    for (const auto& [line, message] : cases) {
        const fs::path script = dir / "click.jsonl";
        Write(script, std::string(line) + "\n");
        EXPECT_EQ(Run("--headless --seed 1 --script " + Quote(script.string())), 2) << line;
        EXPECT_THAT(output, HasSubstr("line 1: " + std::string(message))) << line;
    }
}

TEST_F(HardeningCli, ClicksAtTheSameTimeAreEachAPress) {
    // The sound toggle is on the main screen from 0.3 s to 1 s; every press flips it.
    for (int clicks : {1, 2, 3}) {
        // The sound setting is saved in the data folder, so without a clean one each pass would
        // start from the state the previous pass left.
        fs::remove_all(data);
        fs::create_directories(data);
        std::string text;
        for (int i = 0; i < clicks; ++i)
            text += "{\"t\":0.4,\"click\":\"soundsButton\"}\n";
        const fs::path script = dir / "clicks.jsonl";
        Write(script, text);
        ASSERT_EQ(Run("--headless --seed 1 --seconds 0.8 --script " + Quote(script.string())), 0)
            << output;
        const nlohmann::json store = nlohmann::json::parse(ReadText(data / "settings.json"));
        // Sound starts on, as 1. One press gives 0, two give 1, three give 0; if presses at the
        // same time merged into one, two clicks would give 0.
        EXPECT_EQ(store["Sounds"], clicks % 2 == 0 ? 1 : 0) << clicks << " clicks";
    }
}

// ---- Where the output goes ---------------------------------------------------------------

TEST_F(HardeningCli, StateToStdoutReachesStdout) {
    ASSERT_EQ(Run("--headless --frames 2 --state /dev/stdout"), 0) << output;
    EXPECT_THAT(output, HasSubstr("\"frame\": 2"));
}

TEST_F(HardeningCli, ADeviceIsWrittenIntoNeverReplaced) {
    struct stat before {};
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full accepts being opened and fails each write with "No space left on device", which
    // makes a full disk easy to stage.
    EXPECT_EQ(Run("--headless --frames 2 --state /dev/full"), 1);
    EXPECT_THAT(output, HasSubstr("state: cannot write /dev/full: No space left on device"));
    struct stat after {};
    // Same type and same device number mean the node was written into; a temporary renamed over it
    // would have left a regular file here.
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(HardeningCli, LinkedFilesStayLinks) {
    // The settings and the state live elsewhere, behind links; the links stay links.
    fs::create_directories(dir / "real");
    Write(dir / "real" / "settings.json", "{\"Level\": 3}\n");
    fs::create_symlink(dir / "real" / "settings.json", data / "settings.json");
    // This link dangles at first: its target does not exist until the run writes the state through
    // it.
    fs::create_symlink(dir / "real" / "state.json", dir / "state-link.json");
    ASSERT_EQ(Run("--headless --frames 2 --state " + P("state-link.json")), 0) << output;
    EXPECT_TRUE(fs::is_symlink(data / "settings.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "state-link.json"));
    EXPECT_THAT(ReadText(dir / "real" / "state.json"), HasSubstr("\"frame\": 2"));
    EXPECT_THAT(ReadText(dir / "real" / "settings.json"), HasSubstr("\"Level\": 3"));
    // No temporary may be left beside the real file either, where the link leads.
    EXPECT_FALSE(fs::exists(dir / "real" / "settings.json.kelvara-tmp"));
}

TEST_F(HardeningCli, OutputsThatWouldOverwriteThePlayersFilesAreRefused) {
    Write(data / "settings.json", "{\"Level\": 7}\n");
    fs::create_symlink(data / "settings.json", dir / "sneaky.json");
    // Nothing exists at this path; it has to be refused for where it lies, not because a file
    // would be lost.
    const std::string saves = (data / "GAME" / "FaceJsons" / "a.json").string();
    // The same files are reached in several ways: directly, through a link outside the folder and
    // through a "." in the path, so comparing the path text alone would not be enough.
    for (const std::string& args :
         {"--state " + Quote((data / "settings.json").string()),
          "--events " + Quote((data / "settings.json").string()),
          "--state " + Quote((data / "analytics.jsonl").string()), "--state " + P("sneaky.json"),
          "--events " + Quote(saves), "--screenshot 0:" + Quote((data / "settings.json").string()),
          "--state " + Quote((data / "." / "settings.json").string())}) {
        EXPECT_EQ(Run("--headless --frames 2 " + args), 2) << args;
        EXPECT_THAT(output, HasSubstr("is one of the data folder's own files")) << args;
    }
    EXPECT_EQ(ReadText(data / "settings.json"), "{\"Level\": 7}\n");
}

// ---- What was asked for and not written ---------------------------------------------------

TEST_F(HardeningCli, EveryOutputNotWrittenFailsTheRun) {
    fs::create_directories(dir / "a-folder");
    // Frames count from 0, so a run of 3 has none numbered 9, and a run of 0 frames has not even
    // frame 0.
    const std::pair<std::string, std::string> cases[] = {
        {"--headless --frames 2 --events /dev/full", "events: writing /dev/full failed"},
        {"--offscreen --frames 3 --screenshot 0:" + P("no/such/folder/a.png"),
         "screenshot: cannot write"},
        {"--offscreen --frames 3 --screenshot 0:" + P("a-folder"), "is a directory"},
        {"--offscreen --frames 3 --screenshot 9:" + P("late.png"), "the run ended after 3 frames"},
        {"--offscreen --frames 0 --screenshot 0:" + P("none.png"), "the run ended after 0 frames"},
        {"--headless --frames 3 --screenshot 0:" + P("h.png"), "headless run, nothing drawn"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(Run(args + " --state " + P("state.json")), 1) << args << output;
        EXPECT_THAT(output, HasSubstr(message)) << args;
        EXPECT_THAT(output, HasSubstr("kelvara: not written: ")) << args;
        EXPECT_TRUE(fs::exists(dir / "state.json")) << args;  // the rest is still written
        // Removed so that the check in the next pass cannot be met by this pass's file.
        fs::remove(dir / "state.json");
    }
}

TEST_F(HardeningCli, ProgressThatCouldNotBeSavedFailsTheRun) {
    // A folder holding something where the settings' temporary goes (an empty one is cleared
    // at start): every save of the settings fails, and says what is in the way.
    fs::create_directories(data / "settings.json.kelvara-tmp");
    Write(data / "settings.json.kelvara-tmp" / "notes.txt", "kept");
    EXPECT_EQ(Run("--headless --frames 2 --state " + P("state.json")), 1);
    EXPECT_THAT(output,
                HasSubstr("settings: cannot write " + (data / "settings.json").string() +
                          ": its temporary " + (data / "settings.json.kelvara-tmp").string()));
    EXPECT_THAT(output, HasSubstr("not written: " + (data / "settings.json").string()));
    EXPECT_TRUE(fs::exists(dir / "state.json"));
}

TEST_F(HardeningCli, ADataFolderThatCannotBeUsedStopsTheStart) {
    Write(dir / "a-file", "x");
    // The first path is itself a file; the second has a file as its parent, so the folder cannot
    // be created.
    for (const fs::path& bad : {dir / "a-file", dir / "a-file" / "below"}) {
        for (const char* mode : {"--headless", "--offscreen"}) {
            EXPECT_EQ(CliSupport::RunKelvara("--data-dir " + Quote(bad.string()) + " " + mode +
                                                 " --frames 2 --state " + P("state.json"),
                                             dir / "output.txt", output),
                      1)
                << bad << mode;
            EXPECT_THAT(output, HasSubstr("data: " + bad.string() + ": ")) << bad;
            EXPECT_THAT(output, Not(HasSubstr("data: cannot create"))) << bad;  // said once
            EXPECT_FALSE(fs::exists(dir / "state.json"));                       // nothing played
        }
    }
    if (::geteuid() == 0)
        return;  // root writes into any folder
    // The folder can still be entered and listed, so only an attempt to write, or a check for it,
    // finds the trouble.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Run("--headless --frames 2 --state " + P("state.json")), 1);
    EXPECT_THAT(output, HasSubstr("data: " + data.string() + ": is not writable"));
    // Given back so that TearDown can empty the folder. The checks before it are EXPECTs, which do
    // not leave the test early.
    fs::permissions(data, fs::perms::owner_all);
}

// ---- Two games, signals -------------------------------------------------------------------

TEST_F(HardeningCli, ASecondGameOnTheFolderIsRefusedUntilTheFirstIsGone) {
    // The first game holds the folder, waiting for a reader of its event log.
    const fs::path fifo = dir / "events.fifo";
    // Opening a FIFO for writing normally blocks until somebody opens it for reading. Nobody does,
    // so a game of only 2 frames stays alive and keeps its lock.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const pid_t first = Spawn({"--headless", "--frames", "2", "--events", fifo.string()});
    // Without this wait the second game could get to the folder before the first.
    ASSERT_TRUE(WaitForLock());
    EXPECT_EQ(Run("--headless --frames 2"), 1);
    EXPECT_THAT(output, HasSubstr("is in use by another running game"));
    // kill -9 leaves no chance to clean up: the lock goes with the process all the same.
    ::kill(first, SIGKILL);
    // Waiting also ensures the process is gone, and its lock with it, before the next game tries
    // the folder.
    EXPECT_EQ(Wait(first), 128 + SIGKILL);
    EXPECT_EQ(Run("--headless --frames 2"), 0) << output;
}

TEST_F(HardeningCli, StopSignalsWriteTheStateAndSayHow) {
    const std::pair<const char*, int> modes[] = {{"--headless", SIGTERM},
                                                 {"--headless", SIGINT},
                                                 {"--offscreen", SIGINT},
                                                 {"--offscreen", SIGTERM}};
    for (const auto& [mode, sig] : modes) {
        const fs::path state = dir / "state.json";
        // Far longer than the test may last, so only the signal can end the run.
        const pid_t pid = Spawn({mode, "--seconds", "100000", "--state", state.string()});
        ASSERT_TRUE(WaitForLock()) << mode;
        // The lock shows that the game has started, not that it has played; the pause gives it
        // time for the frames that the check on "frame" needs.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, sig);
        // 130 for SIGINT, 143 for SIGTERM. Wait gives the same number for a process the signal
        // simply killed, so the state file below is what shows an orderly stop.
        EXPECT_EQ(Wait(pid), 128 + sig) << mode << " " << sig << ReadText(dir / "spawned.txt");
        ASSERT_TRUE(fs::exists(state)) << mode << " " << sig;
        EXPECT_GT(nlohmann::json::parse(ReadText(state))["frame"].get<int>(), 0);
        fs::remove(state);
    }
}

}  // namespace

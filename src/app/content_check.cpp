/*
 * Checks the sculpting targets first, then has the built-in player play the level slots, each in a
 * forked child, and reports the ones that fail. Parent and child share no memory after the fork,
 * so a child leaves its result as a one-line verdict file in a common temporary folder, next to
 * its log. The parent reads that file once the child has ended and falls back on the exit status
 * and the log when there is no verdict. Game state is read only in the child, since only there was
 * the level played.
 */
#include "app/content_check.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "engine/scene/scene.h"
#include "game/assembly/game_content.h"
#include "game/assembly/game_scene.h"
#include "game/assembly/sculpt_targets_check.h"
#include "game/data/level.h"
#include "game/finish/level_finish_actions.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

namespace fs = std::filesystem;

// Good play ends a level in about a minute of game time; one that has not reached its finish
// by this is stuck.
constexpr double kLevelSeconds = 240.0;
// An upper bound, lowered to the core count on smaller machines: 2 cores give 2 children, 16 cores
// still give 4.
constexpr unsigned kMostChildren = 4;

std::string LevelName(size_t slot, const Level& level) {
    return "level " + std::to_string(slot) + " (id " + std::to_string(level.id) + ")";
}

std::string StepName(const Step& step) {
    return "step " + std::to_string(step.index) + " (" + std::string(StepTypeName(step.type)) + ")";
}

bool WriteWhole(const fs::path& file, const std::string& text) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. It stands first so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

// What one played level came to: "" when every task was done.
std::string Verdict(size_t slot, const Level& level, bool finished) {
    const std::string name = LevelName(slot, level);
    if (!finished) {
        const GameData& data = GameData::Instance();
        if (!data.GameStarted)
            return name + ": stopped before play began (the task panel was never closed)";
        if (data.CurStep == nullptr)
            return name + ": stopped before its first step";
        return name + ": stopped at " + StepName(*data.CurStep) + " after " +
               Json::FormatFloat(kLevelSeconds) + " s of play";
    }
    // Reaching the finish is not enough: each step is checked again, and all the incomplete ones
    // are named, not just the first.
    std::string failed;
    for (const Step& step : level.steps)
        if (!LevelFinishActions::IsStepComplete(step))
            failed += (failed.empty() ? "" : ", ") + StepName(step);
    return failed.empty() ? "" : name + ": finished, but not done: " + failed;
}

// The child's part: play the level in `slot` from a fresh data folder and write the verdict.
int PlayOneLevel(size_t slot, const fs::path& folder, const fs::path& verdictFile) {
    const fs::path data = folder / ("level" + std::to_string(slot));
    std::error_code ec;
    fs::create_directories(data, ec);
    // The settings file is what picks the level, so it must be in place before the run starts.
    // Leaving here writes no verdict, and the parent then reports exit code 1.
    if (ec || !WriteWhole(data / "settings.json", "{\"Level\": " + std::to_string(slot) + "}\n"))
        return 1;
    // What the game says while it plays goes with the verdict, not onto the terminal.
    const int log = ::open((folder / ("level" + std::to_string(slot) + ".log")).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The log stays open as stderr after its first descriptor is closed. If it could not be
    // opened, the run goes on with the inherited stderr.
    if (log >= 0) {
        ::dup2(log, STDERR_FILENO);
        ::close(log);
    }
    Options o;
    o.backend = BackendKind::Headless;
    o.dataDir = data;
    o.seed = 1;
    o.autoplay = AutoplayMode::Good;
    o.seconds = kLevelSeconds;
    RunExtras extras;
    // Every score is written once the finish starts; the show after it changes none. The run
    // takes its scene down before it returns, so the finish is noted while it is there.
    bool finished = false;
    extras.isDone = [&finished] {
        Scene* scene = Scene::Current();
        const LevelFinishActions* finish =
            scene != nullptr ? scene->FindObjectOfType<LevelFinishActions>() : nullptr;
        finished = finish != nullptr && finish->started;
        return finished;
    };
    const int code = RunGame(o, extras);
    const GameData& state = GameData::Instance();
    const Level* level = state.CurrentLevel;
    std::string verdict;
    if (level == nullptr)
        verdict = "level " + std::to_string(slot) + ": was never spawned";
    else
        verdict = Verdict(slot, *level, finished);
    // An earlier verdict says more than an exit code, so the code only fills an empty one. An
    // empty verdict also means that the level is not null, as the null case has set its own text.
    if (code != 0 && verdict.empty())
        verdict =
            LevelName(slot, *level) + ": the run failed with exit code " + std::to_string(code);
    // A pass is written as "ok" because an empty line would read as no verdict. Exit code 0 means
    // that the verdict was written, not that the level passed.
    return WriteWhole(verdictFile, verdict.empty() ? "ok\n" : verdict + "\n") ? 0 : 1;
}

std::string ReadLine(const fs::path& file) {
    const std::optional<std::string> text = Json::ReadText(file);
    if (!text)
        return "";
    std::string line = text->substr(0, text->find('\n'));
    return line;
}

// The last line the level's run wrote on the log: the likeliest reason it broke off.
std::string LastLogLine(const fs::path& file) {
    const std::optional<std::string> text = Json::ReadText(file);
    if (!text)
        return "";
    std::string t = *text;
    // With the closing newlines left on, the search below would stop at the last one and give an
    // empty line. "a\nb\n" becomes "a\nb", and then "b".
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    const size_t cut = t.rfind('\n');
    return Json::Clip(cut == std::string::npos ? t : t.substr(cut + 1), 160);
}

}  // namespace

int RunContentCheck() {
    std::string error;
    const GameContent* content = GetGameContent(&error);
    if (content == nullptr) {
        Log::Write(error);
        return 1;
    }
    // What a player gets: targets and all, whatever the scene's designer flag says.
    SetDesignerModeOverride(false);
    if (std::string what = CheckSculptTargets(*content, Resources::AssetsRoot(), false);
        !what.empty()) {
        Log::Write(what);
        return 1;
    }

    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The X's are replaced in place by mkdtemp, so the folder's
    // name can be taken from this string only after that call.
    std::string pattern =
        (fs::path(tmp != nullptr && *tmp ? tmp : "/tmp") / "kelvara-check-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        Log::Write("check-content: cannot make a temporary folder from " + pattern);
        return 1;
    }
    const fs::path folder = pattern;

    const auto& levels = content->levels->levels;
    const size_t slots = std::min(levels.size(), size_t(Levels::kSlotCount));
    // The core count may be reported as 0. Without the floor of 1 the limit would be 0, and the
    // loop that waits for a free place would never end.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t most = std::min<size_t>(kMostChildren, cores);
    std::map<pid_t, size_t> running;
    std::vector<std::string> verdicts(slots);
    auto verdictFile = [&](size_t slot) {
        return folder / ("level" + std::to_string(slot) + ".verdict");
    };
    // Waits for whichever child ends first, hence the map from process to slot. A wait that
    // returns no known child changes nothing, and the calling loop waits again.
    auto reap = [&] {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        auto it = running.find(pid);
        if (it == running.end())
            return;
        const size_t slot = it->second;
        running.erase(it);
        std::string v = ReadLine(verdictFile(slot));
        if (v.empty()) {
            const std::string how =
                WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                                    : "ended with exit code " + std::to_string(WEXITSTATUS(status));
            const std::string said =
                LastLogLine(folder / ("level" + std::to_string(slot) + ".log"));
            v = LevelName(slot, levels[slot]) + ": its run " + how +
                (said.empty() ? "" : "; last said: " + said);
        }
        verdicts[slot] = v;
    };
    // A fork copies unwritten output buffers too; flushed here, they cannot be printed a second
    // time by a child.
    std::fflush(nullptr);
    for (size_t slot = 0; slot < slots; ++slot) {
        while (running.size() >= most)
            reap();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int code = PlayOneLevel(slot, folder, verdictFile(slot));
            // Ending with _exit skips the exit handlers and static destructors copied from the
            // parent, and also the flushing of buffers, which is therefore done by hand.
            std::fflush(nullptr);
            ::_exit(code);
        }
        // A slot that never started stays out of the running map, so nothing waits for it.
        if (pid < 0) {
            verdicts[slot] = LevelName(slot, levels[slot]) + ": could not be started";
            continue;
        }
        running.emplace(pid, slot);
    }
    // The folder may go only after the last child is reaped, as verdicts and logs are read from it
    // until then.
    while (!running.empty())
        reap();

    std::error_code ec;
    fs::remove_all(folder, ec);
    int failing = 0;
    // Children end in any order; going by slot keeps the report in level order.
    for (size_t slot = 0; slot < slots; ++slot) {
        if (verdicts[slot] == "ok")
            continue;
        ++failing;
        Log::Write("check-content: " + verdicts[slot]);
    }
    if (failing > 0) {
        Log::Write("check-content: " + std::to_string(failing) + " of " + std::to_string(slots) +
                   " levels cannot be finished with every task done");
        return 1;
    }
    std::printf("check-content: all %zu levels finished with every task done\n", slots);
    return 0;
}

}  // namespace Kelvara

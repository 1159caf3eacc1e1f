#include "app/run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/backend_factory.h"
#include "app/game_hooks.h"
#include "app/script_driver.h"
#include "app/stop_signals.h"
#include "app/watched_backend.h"
#include "engine/base/clock.h"
#include "engine/base/event_log.h"
#include "engine/base/input.h"
#include "engine/base/json.h"
#include "engine/base/random.h"
#include "engine/base/settings.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/scene/scene.h"

namespace Kelvara {

namespace {

// A headless run with no limit of its own still has to end.
constexpr double kHeadlessDefaultSeconds = 10.0;
constexpr double kAfterScriptSeconds = 1.0;

// The xor folds the upper 32 bits of the count into the lower 32, so both halves reach the seed.
// The cast to unsigned comes before the shift so that zeros are shifted in.
uint32_t SeedFromClock() {
    const auto ns = std::chrono::system_clock::now().time_since_epoch().count();
    return uint32_t(uint64_t(ns) ^ (uint64_t(ns) >> 32));
}

// The part of the state dump that does not depend on the game. The hook fillState adds its keys to
// the same object afterwards, and ordered_json keeps these ones in front.
nlohmann::ordered_json BaseState() {
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    s["t"] = Time::GetTimeExact();
    s["frame"] = Time::FrameCount();
    // A brace list becomes a JSON object only when each element is a pair that starts with a
    // string. Two numbers therefore give an array, while the list for "pointer" below gives an
    // object.
    s["screen"] = {App::ScreenWidth(), App::ScreenHeight()};
    // Where the script left the pointer: what a test needs to check a drag's path.
    s["pointer"] = {{"position", Json::FromVec2(Input::GetMousePosition())},
                    {"held", Input::GetMouseButton()}};
    return s;
}

// An output file of the command line that would overwrite the player's own files; "" if none.
std::string ClashWithDataFolder(const Options& o) {
    auto clash = [](const char* option, const std::filesystem::path& file) {
        return DataDir::OwnsFile(file) ? "kelvara: " + std::string(option) + ": " + file.string() +
                                             " is one of the data folder's own files; choose "
                                             "another"
                                       : std::string();
    };
    // The empty checks keep the first clash found, in the order state, events, screenshots.
    std::string what;
    if (o.state && what.empty())
        what = clash("--state", *o.state);
    if (o.events && what.empty())
        what = clash("--events", *o.events);
    for (const ScreenshotRequest& shot : o.screenshots)
        if (what.empty())
            what = clash("--screenshot", shot.file);
    return what;
}

}  // namespace

int RunGame(const Options& o, const RunExtras& extras) {
    const bool headless = o.backend == BackendKind::Headless;
    if (o.dataDir)
        DataDir::Set(*o.dataDir);
    Time::Reset();
    Input::Reset();
    StopSignals::Reset();

    if (std::string clash = ClashWithDataFolder(o); !clash.empty()) {
        Log::Write(clash);
        return 2;
    }

    // The whole script is checked before anything starts.
    std::optional<ScriptDriver> script;
    if (o.script) {
        std::string error;
        script = ScriptDriver::Load(*o.script, &error);
        if (!script) {
            Log::Write(error);
            return 2;
        }
    }

    // What the run's own limit cuts off is said before it starts.
    if (script && (o.seconds || o.frames)) {
        double end = o.seconds.value_or(1e300);
        if (o.frames)
            end = std::min(end, double(*o.frames) * Time::kSimulatedFrame);
        for (const ScriptDriver::Action& a : script->Actions()) {
            if (a.t > end + 1e-9) {
                Log::Write("script: " + o.script->string() + ": line " + std::to_string(a.line) +
                           ": at " + Json::FormatFloat(a.t) + " s, after the run ends at " +
                           Json::FormatFloat(end) + " s; it and the lines after it do not run");
                break;
            }
        }
    }

    std::string error;
    // Before any play: a folder another game holds, or one we cannot write, loses progress.
    if (!DataDir::Claim(&error)) {
        Log::Write(error);
        return 1;
    }
    StopSignals::Install();
    std::unique_ptr<PlatformBackend> inner = CreateBackend(o, &error);
    if (!inner) {
        Log::Write(error);
        return 1;
    }
    WatchedBackend backend(std::move(inner));
    if (o.events && !EventLog::Open(*o.events))
        return 1;

    uint32_t seed = 1;
    if (o.seed)
        seed = *o.seed;
    else if (!headless) {
        seed = SeedFromClock();
        // Normal news, not a problem: on stdout.
        Log::Note("kelvara: seed " + std::to_string(seed) + " (--seed to play this run again)");
    }
    Random::InitState(seed);

    GameHooks hooks;
    if (!InstallGame(hooks, o, &error)) {
        Log::Write(error);
        EventLog::Close();
        return 1;
    }
    if (o.autoplay != AutoplayMode::Off && !hooks.startAutoplay) {
        Log::Write("kelvara: --autoplay: this build has no built-in player yet");
        EventLog::Close();
        return 1;
    }

    int exitCode = 0;
    std::vector<std::string> notWritten;  // what the command line asked for and did not get
    {
        Scene scene;
        FrameLoop loop(backend, scene);
        // The frame a scene was assembled in: it starts on the frame after.
        int64_t assembledIn = Time::FrameCount();
        App::SetSceneAssembler([&](Scene& sc) {
            if (hooks.assembleScene)
                hooks.assembleScene(sc);
            assembledIn = Time::FrameCount();
        });
        if (hooks.assembleScene)
            hooks.assembleScene(scene);
        if (hooks.startAutoplay && o.autoplay != AutoplayMode::Off)
            hooks.startAutoplay(o.autoplay);

        if (script) {
            script->findButton = hooks.findButton;
            script->whyNoButton = hooks.whyNoButton;
            script->worldToScreen = hooks.worldToScreen;
            script->sceneStarting = [&] { return Time::FrameCount() <= assembledIn + 1; };
        }
        std::vector<ScreenshotRequest> shots = o.screenshots;
        std::stable_sort(shots.begin(), shots.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        size_t nextShot = 0;

        loop.frameStart = [&] {
            const double now = Time::GetTimeExact();
            // Asked for in the first frame at or after its time, captured once it is drawn.
            while (nextShot < shots.size() && shots[nextShot].time <= now + 1e-9)
                App::RequestScreenCapture(shots[nextShot++].file);
            if (script && !script->Feed(now)) {
                Log::Write(script->Error());
                exitCode = 2;
                loop.RequestQuit();
            }
            if (hooks.frameStart)
                hooks.frameStart();
        };
        loop.physicsStep = hooks.physicsStep;
        loop.uiClicks = hooks.uiClicks;
        loop.tweensUpdate = hooks.tweensUpdate;
        loop.afterFrame = hooks.afterFrame;

        const bool limited = o.seconds || o.frames;
        loop.RunUntil([&] {
            if (o.frames && Time::FrameCount() >= *o.frames)
                return true;
            if (o.seconds && Time::GetTimeExact() + 1e-9 >= *o.seconds)
                return true;
            if (hooks.isDone && hooks.isDone())
                return true;
            if (extras.isDone && extras.isDone())
                return true;
            if (!limited && headless) {
                if (script)
                    return script->IsFinished() &&
                           Time::GetTimeExact() + 1e-9 >= script->EndTime() + kAfterScriptSeconds;
                return Time::GetTimeExact() + 1e-9 >= kHeadlessDefaultSeconds;
            }
            return false;
        });

        for (size_t i = nextShot; i < shots.size(); ++i)
            Log::Write("screenshot: the run ended after " + std::to_string(Time::FrameCount()) +
                       " frames at " + Json::FormatFloat(Time::GetTimeExact()) +
                       " s, before a frame at " + Json::FormatFloat(shots[i].time) +
                       " s was drawn; " + shots[i].file.string() + " was not taken");
        for (const ScreenshotRequest& shot : shots)
            if (!backend.WasWritten(shot.file))
                notWritten.push_back(shot.file.string());

        if (o.state) {
            nlohmann::ordered_json state = BaseState();
            if (hooks.fillState)
                hooks.fillState(state);
            const std::string text =
                state.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
            if (!WriteFileAtomically(*o.state, text, "state"))
                notWritten.push_back(o.state->string());
        }
        // The scene goes while the event log is still open: what its behaviours publish on
        // the way out is part of the run.
        scene.TearDown();
        App::SetSceneAssembler(nullptr);
    }
    if (o.events && !EventLog::Close())
        notWritten.push_back(o.events->string());
    if (Settings::HasUnsavedChanges())
        notWritten.push_back(Settings::FilePath().string() + " (the last changes)");
    if (!notWritten.empty()) {
        std::string list;
        for (const std::string& f : notWritten)
            list += (list.empty() ? "" : ", ") + f;
        Log::Write("kelvara: not written: " + list);
        if (exitCode == 0)
            exitCode = 1;
    }
    // Stopped by a signal: what there was is written, and the exit says how the run ended.
    if (const int sig = StopSignals::Received(); sig != 0) {
        Log::Write("kelvara: stopped by signal " + std::to_string(sig));
        exitCode = 128 + sig;
    }
    return exitCode;
}

}  // namespace Kelvara

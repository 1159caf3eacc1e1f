// kelvara in a browser page: the same game on the web back end, its frames driven by the
// browser. The page may pass --designer, --seed and --autoplay (from its address); nothing else
// applies.
// The page and its tests reach the game through the kelvara_* functions at the bottom.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/game_hooks.h"
#include "app/options.h"
#include "backends/web/web_backend.h"
#include "engine/base/clock.h"
#include "engine/base/data_dir.h"
#include "engine/base/input.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/resources.h"
#include "engine/runtime/app.h"
#include "engine/runtime/frame_loop.h"
#include "engine/scene/scene.h"

namespace Kelvara {

namespace {

// Where the page keeps things: the packed assets, and the folder kept in browser storage.
constexpr const char* kAssetsRoot = "/assets";
constexpr const char* kDataFolder = "/data";

// Everything the frames use lives here, on the heap: main returns before the first frame.
struct WebGame {
    Options options;
    GameHooks hooks;
    std::unique_ptr<PlatformBackend> backend;
    Scene scene;
    std::unique_ptr<FrameLoop> loop;
    std::string text;  // the last answer handed to the page
};

WebGame*& Game() {
    static WebGame* game = nullptr;
    return game;
}

bool OnlyPageOptions(const Options& o) {
    return o.backend == BackendKind::Window && !o.dataDir && !o.script && !o.seconds && !o.frames &&
           !o.events && o.screenshots.empty() && !o.state && !o.help;
}

int Start(const std::vector<std::string>& args) {
    auto parsed = ParseCommandLine(args);
    if (auto* bad = std::get_if<UsageError>(&parsed)) {
        Log::Write(bad->message);
        ShowStartFailure(bad->message);
        return 2;
    }
    auto game = std::make_unique<WebGame>();
    game->options = std::get<Options>(parsed);
    const Options& o = game->options;
    if (!OnlyPageOptions(o)) {
        const std::string why =
            "kelvara: in the browser only --designer, --seed and --autoplay apply";
        Log::Write(why);
        ShowStartFailure(why);
        return 2;
    }
    Resources::SetAssetsRoot(kAssetsRoot);
    DataDir::Set(kDataFolder);
    KeepDataFolderInBrowserStorage();
    Time::Reset();
    Input::Reset();

    std::string error;
    game->backend = CreateWebBackend(WebOptions{}, &error);
    if (!game->backend) {
        Log::Write(error);
        ShowStartFailure(error);
        return 1;
    }
    uint32_t seed = 0;
    if (o.seed) {
        seed = *o.seed;
    } else {
        const auto ns = std::chrono::system_clock::now().time_since_epoch().count();
        seed = uint32_t(uint64_t(ns) ^ (uint64_t(ns) >> 32));
        Log::Note("kelvara: seed " + std::to_string(seed) + " (?seed=N to play this run again)");
    }
    Random::InitState(seed);
    if (!InstallGame(game->hooks, o, &error)) {
        Log::Write(error);
        ShowStartFailure(error);
        return 1;
    }

    GameHooks& hooks = game->hooks;
    game->loop = std::make_unique<FrameLoop>(*game->backend, game->scene);
    App::SetSceneAssembler(hooks.assembleScene);
    if (hooks.assembleScene)
        hooks.assembleScene(game->scene);
    // The built-in player wraps the frame start: it goes in before the loop takes that hook. A
    // page never ends, so once every level is played it goes round again as an attract mode.
    if (o.autoplay != AutoplayMode::Off && hooks.startAutoplay)
        hooks.startAutoplay(o.autoplay);
    FrameLoop& loop = *game->loop;
    loop.frameStart = hooks.frameStart;
    loop.physicsStep = hooks.physicsStep;
    loop.uiClicks = hooks.uiClicks;
    loop.tweensUpdate = hooks.tweensUpdate;
    loop.afterFrame = hooks.afterFrame;

    Game() = game.release();
    RunOnAnimationFrames([] { return Game()->loop->RunFrame(); });
    return 0;
}

}  // namespace

}  // namespace Kelvara

int main(int argc, char** argv) {
    const int code = Kelvara::Start(std::vector<std::string>(argv + 1, argv + argc));
    if (code != 0)
        std::fprintf(stderr, "kelvara: the game could not start (exit code %d)\n", code);
    return code;
}

// ---- For the page and its tests -------------------------------------------------------
extern "C" {

// The state dump, as `--state` writes it; "" before the game runs.
const char* kelvara_state() {
    using namespace Kelvara;
    WebGame* game = Game();
    if (game == nullptr)
        return "";
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    s["t"] = Time::GetTimeExact();
    s["frame"] = Time::FrameCount();
    s["screen"] = {App::ScreenWidth(), App::ScreenHeight()};
    s["pointer"] = {{"position", Json::FromVec2(Input::GetMousePosition())},
                    {"held", Input::GetMouseButton()}};
    if (game->hooks.fillState)
        game->hooks.fillState(s);
    game->text = s.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return game->text.c_str();
}

// A visible button's centre in game pixels (origin bottom left) into xy; 0 when it is not on
// screen.
int kelvara_button(const char* name, float* xy) {
    using namespace Kelvara;
    WebGame* game = Game();
    if (game == nullptr || name == nullptr || xy == nullptr || !game->hooks.findButton)
        return 0;
    const std::optional<Vec2> at = game->hooks.findButton(name);
    if (!at)
        return 0;
    xy[0] = at->x;
    xy[1] = at->y;
    return 1;
}
}

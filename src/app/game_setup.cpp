#include "app/game_hooks.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/autoplayer.h"
#include "app/frame_stats.h"
#include "app/options.h"
#include "app/safe_insets_env.h"
#include "engine/audio/audio.h"
#include "engine/base/clock.h"
#include "engine/base/resources.h"
#include "engine/physics/physics.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_text.h"
#include "game/assembly/game_content.h"
#include "game/assembly/game_scene.h"
#include "game/assembly/sculpt_targets_check.h"
#include "game/data/level.h"
#include "game/debug/state_dump.h"
#include "game/debug/unpainted_patch.h"
#include "game/state/game_data.h"

namespace Kelvara {

// The one place where the game meets the program shell. The game's modules add their
// assembler pieces and hooks here as they arrive.
bool InstallGame(GameHooks& hooks, const Options& options, std::string* error) {
    Tweens::SetLogHandler(+[](std::string_view line) { Log::Write(line); });
    if (std::string what; !ApplySafeInsetsFromEnvironment(what)) {
        if (error)
            *error = "kelvara: " + what;
        return false;
    }
    // Bad content stops the start with its message instead of an empty room.
    const GameContent* content = GetGameContent(error);
    if (content == nullptr)
        return false;
    if (options.designer)
        SetDesignerModeOverride(true);
    // A sculpting step with nothing to drag would hold the level, and the stored progress,
    // forever: refused like any other bad content.
    if (std::string what =
            CheckSculptTargets(*content, Resources::AssetsRoot(), IsDesignerMode(*content));
        !what.empty()) {
        if (error)
            *error = what;
        return false;
    }
    Audio::PrepareBuiltinClips();
    // Only a run that draws needs the font; headless lays out buttons without text metrics.
    if (options.backend != BackendKind::Headless) {
        UiFont::SetPath(Resources::AssetsRoot() / "fonts" / "DejaVuSans-Bold.ttf");
        if (!UiFont::Load(error))
            return false;
    }
    hooks.assembleScene = AssembleGameScene;
    // The canvas follows the screen (a window can be resized).
    hooks.frameStart = [] { UiScreen::SetSize(App::ScreenWidth(), App::ScreenHeight()); };
    hooks.physicsStep = [](float dt) { Physics::Step(dt); };
    hooks.uiClicks = [] { UiInput::ProcessClicks(); };
    hooks.tweensUpdate = [](float dt) { Tweens::Update(dt); };
    hooks.findButton = [](std::string_view name) { return UiQuery::FindButtonScreenCentre(name); };
    hooks.whyNoButton = [](std::string_view name) -> std::string {
        const std::string quoted = "\"" + std::string(name) + "\"";
        Scene* scene = Scene::Current();
        SceneObject* obj = scene != nullptr ? scene->FindIncludingInactive(name) : nullptr;
        if (obj == nullptr || obj->GetComponent<Button>() == nullptr) {
            // Another object of that name may hold the button.
            SceneObject* active = scene != nullptr ? scene->Find(name) : nullptr;
            if (active == nullptr || active->GetComponent<Button>() == nullptr)
                return "no button named " + std::string(name);
            obj = active;
        }
        if (!obj->IsActiveInHierarchy())
            return "the button " + quoted + " is hidden: it or a parent is inactive";
        return "the button " + quoted +
               " cannot be pressed: it is transparent, covered so it takes no touches, or off "
               "the screen";
    };
    // A point behind the camera has no place on the screen.
    hooks.worldToScreen = [](Vec3 world) -> std::optional<Vec2> {
        const Camera* camera = Camera::Main();
        if (camera == nullptr)
            return std::nullopt;
        const Vec3 p = camera->WorldToScreenPoint(world);
        if (p.z <= 0)
            return std::nullopt;
        return Vec2(p.x, p.y);
    };
    hooks.fillState = [](nlohmann::ordered_json& state) {
        nlohmann::ordered_json game = DumpGameState();
        for (auto& [key, value] : game.items())
            state[key] = std::move(value);
    };
    // The built-in player sees the game through the same hooks a script uses, and plays at the
    // start of every frame, before the frame reads its input.
    const uint32_t playerSeed = options.seed.value_or(1);
    hooks.startAutoplay = [&hooks, playerSeed](AutoplayMode mode) {
        // The player reads the screen's size as a script reads it from the dump; without it, it
        // played every window as 1080 x 1920 and dragged off the screen of a smaller one.
        auto readState = [fill = hooks.fillState](nlohmann::ordered_json& state) {
            state["screen"] = {App::ScreenWidth(), App::ScreenHeight()};
            if (fill)
                fill(state);
        };
        auto player = std::make_shared<Autoplayer>(
            mode,
            Autoplayer::Eyes{readState, hooks.findButton, hooks.worldToScreen, FindUnpaintedPatch},
            playerSeed);
        std::function<void()> before = hooks.frameStart;
        std::shared_ptr<FrameStats> stats;
        if (const char* want = std::getenv("KELVARA_FRAME_STATS"); want != nullptr && *want)
            stats = std::make_shared<FrameStats>();
        hooks.frameStart = [player, before, stats, playerSeconds = 0.0]() mutable {
            if (before)
                before();
            if (!stats) {
                player->Feed(Time::GetTimeExact());
                return;
            }
            const GameData& data = GameData::Instance();
            FrameStats::Place place{data.LevelIndex, -1, {}};
            if (data.CurStep != nullptr)
                place = {data.LevelIndex, data.CurStep->index, StepTypeName(data.CurStep->type)};
            // The frame's end is the player's start: one clock read fewer in the frame, which in
            // the browser is a call out to the page.
            const FrameStats::Clock::time_point start = stats->FrameStarted(
                playerSeconds, player->GetLevelsFinished(), data.LevelCount, place);
            player->Feed(Time::GetTimeExact());
            playerSeconds = std::chrono::duration<double>(FrameStats::Clock::now() - start).count();
        };
    };
    return true;
}

}  // namespace Kelvara

/*
 * Holds the application's shared requests in one static record: game code notes a reload or a
 * capture through App, and the frame loop collects it later through AppState, which empties the
 * entry as it reads it. The back end set here also becomes the source of the screen size, so the
 * two change together. Nothing locks, so callers stay on the frame thread.
 */
#include "engine/runtime/app.h"

#include <utility>
#include <vector>

#include "engine/base/screen.h"
#include "engine/runtime/internal/app_state.h"

namespace Kelvara {

// ---- Application ------------------------------------------------------------------------
namespace {
struct AppData {
    PlatformBackend* backend = nullptr;
    bool reloadRequested = false;
    std::function<void(Scene&)> assembler;
    std::vector<std::filesystem::path> captures;
};
AppData& GetAppData() {
    static AppData data;
    return data;
}
}  // namespace

PlatformBackend* App::Backend() {
    return GetAppData().backend;
}
void App::SetBackend(PlatformBackend* backend) {
    GetAppData().backend = backend;
    Screen::SetSource(backend);
}

int App::ScreenWidth() {
    return Screen::Width();
}

int App::ScreenHeight() {
    return Screen::Height();
}

void App::RequestSceneReload() {
    GetAppData().reloadRequested = true;
}
bool App::IsSceneReloadRequested() {
    return GetAppData().reloadRequested;
}
void App::SetSceneAssembler(std::function<void(Scene&)> assemble) {
    GetAppData().assembler = std::move(assemble);
}

void App::RequestScreenCapture(std::filesystem::path file) {
    GetAppData().captures.push_back(std::move(file));
}

bool AppState::TakeSceneReloadRequest() {
    // Reading and clearing are one step: several requests in a frame cause one reload, and one
    // made during that reload waits for the next frame.
    return std::exchange(GetAppData().reloadRequested, false);
}

const std::function<void(Scene&)>& AppState::SceneAssembler() {
    return GetAppData().assembler;
}

void AppState::TakeScreenCaptures(std::vector<std::filesystem::path>& out) {
    out.clear();
    std::swap(out, GetAppData().captures);
}

void AppState::ResetForTests() {
    GetAppData() = AppData{};
    Screen::SetSource(nullptr);
}

}  // namespace Kelvara

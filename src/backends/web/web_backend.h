#pragma once
// The browser back end: a WebGL2 canvas drawn by the GL renderer, touch and mouse as the one
// pointer, keys and wheel for designer mode, OpenAL audio resumed on the first touch, the
// light haptic through navigator.vibrate, and the frame driven by the browser's animation
// frames.
//
// Implemented: [x] WebGL2 context, 4x MSAA frame scaled into the canvas  [x] device pixel ratio
//              [x] first touch or left mouse as the pointer, keys A S D LeftShift, wheel
//              [x] audio resumed on the first touch or key  [x] vibrate where there is one
//              [x] data folder kept in the browser's storage, synced after each write
//
// The canvas fills what the page gives it; its backing store is its CSS size times the device
// pixel ratio. The game's screen follows the canvas's shape, scaled down so that it is never
// taller than kMaxGameHeight pixels (a phone at 3x would otherwise draw 2532 rows in software).

#include <functional>
#include <memory>
#include <string>

#include "engine/runtime/app.h"

namespace Kelvara {

struct WebOptions {
    std::string canvas = "#canvas";  // CSS selector of the canvas element
    int msaaSamples = 4;
    bool openAudio = true;
};

inline constexpr int kMaxGameHeight = 1920;

// nullptr, with the reason in *error, when there is no WebGL2 or the renderer cannot start.
std::unique_ptr<PlatformBackend> CreateWebBackend(const WebOptions& options, std::string* error);

// The game's screen for a canvas backing store of w x h pixels: the same shape, at most
// kMaxGameHeight tall, at least 16 x 16. Pure, for tests.
void GameSizeForCanvas(int canvasW, int canvasH, int& gameW, int& gameH);

// Hands the frame to the browser: `frame` runs once per animation frame until it returns false.
// Returns to the browser at once (main's stack is abandoned: keep what `frame` uses on the heap).
void RunOnAnimationFrames(std::function<bool()> frame);

// Puts the reason the game could not start on the page, in place of the game.
void ShowStartFailure(const std::string& why);

// The data folder lives in memory, copied from the browser's storage before main (the page's
// pre-run) and copied back after every write; this makes every write start that copy.
void KeepDataFolderInBrowserStorage();

}  // namespace Kelvara

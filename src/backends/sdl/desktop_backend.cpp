// The SDL2 shell: a window (or SDL's offscreen driver), a GLES 3.0 context, the frame drawn at
// the game's size into a multisampled framebuffer, resolved, and scaled into the window.

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/gl/gl_render_target.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/desktop.h"
#include "backends/sdl/png_capture.h"
#include "backends/sdl/window_fit.h"
#include "engine/base/input.h"
#include "engine/render/preview.h"
#include "engine/ui/ui_text.h"

namespace Kelvara {

namespace {

// One string for the whole process: the reason must outlive the back end that failed, because
// CreateDesktopBackend destroys that one before the caller can ask.
std::string& FailureReason() {
    static std::string reason;
    return reason;
}

// Without XDG_RUNTIME_DIR (and no full socket path in WAYLAND_DISPLAY) Wayland cannot be
// reached, and trying prints an error on stderr: leave it out of SDL's video drivers then.
// A driver the player named in SDL_VIDEODRIVER is left alone.
void SkipUnreachableWayland() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // An empty XDG_RUNTIME_DIR counts as unset. A relative WAYLAND_DISPLAY does not help, since it
    // is looked up inside that directory.
    if (std::getenv("SDL_VIDEODRIVER") != nullptr || (runtime != nullptr && runtime[0] != '\0') ||
        (display != nullptr && display[0] == '/'))
        return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "wayland")
            continue;
        // SDL's own order of preference is kept: "x11", "wayland", "offscreen" becomes
        // "x11,offscreen".
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    // SDL reads this hint when its video subsystem starts, so this function has to run before
    // SDL_InitSubSystem.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

class DesktopBackend;

// The preview renderer is one slot for the whole process, while several back ends may exist. This
// remembers whose callback sits there, and returns a reference so that callers can assign to it.
DesktopBackend*& PreviewOwner() {
    static DesktopBackend* owner = nullptr;
    return owner;
}

class DesktopBackend final : public PlatformBackend {
public:
    // Only stores the options; whatever can fail happens in Open. The destructor therefore tests
    // context_ and window_, as Open may have stopped before making them.
    explicit DesktopBackend(const DesktopOptions& options) : options_(options) {}

    ~DesktopBackend() override {
        if (ownsHaptics_)
            Haptics::SetDevice(nullptr);
        // n frames have n - 1 gaps between them, so a single frame would divide by zero. 61 frames
        // over 1 s give 1000 / 60 + 0.5, cut to 17 ms.
        if (presentedFrames_ > 1 && !options_.offscreen) {
            const double seconds = double(lastPresent_ - firstPresent_) / double(counterHz_);
            Log::Write("desktop: " + std::to_string(presentedFrames_) + " frames shown, " +
                       std::to_string(int(1000.0 * seconds / double(presentedFrames_ - 1) + 0.5)) +
                       " ms a frame on average");
        }
        // GL objects go first, while their context is current, then the context, then the window
        // it was made for.
        if (context_ != nullptr) {
            MakeCurrent();  // free our own objects, not those of a back end made since
            if (PreviewOwner() == this) {  // a newer back end may have taken the slot
                SetPreviewRenderer(nullptr);
                PreviewOwner() = nullptr;
            }
            preview_.reset();
            renderer_.reset();
            // Deleted by hand because target_ is a plain member: its own destructor runs only
            // after the context is gone.
            target_.Delete();
            SDL_GL_DeleteContext(context_);
        }
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Open() {
        // Tested before SDL is touched. Both bounds are allowed: 16 and 8192 pass, 15 and 8193 do
        // not.
        if (options_.width < 16 || options_.height < 16 || options_.width > 8192 ||
            options_.height > 8192)
            return Fail("desktop: the screen size " + std::to_string(options_.width) + "x" +
                        std::to_string(options_.height) + " is out of range (16..8192)");
        if (options_.offscreen && std::getenv("SDL_VIDEODRIVER") == nullptr)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        else
            SkipUnreachableWayland();
        // Touches are read as touches; SDL's synthetic mouse events would press twice.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // The reverse case: a mouse click must not also arrive as a finger, which would set
        // touching_ and shut out the real mouse events.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return Fail(std::string("desktop: SDL video does not start: ") + SDL_GetError());

        // SDL picks the window's pixel format from these attributes, so they must be set before
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the frame has its own depth buffer

        int winW = options_.width, winH = options_.height;
        Uint32 flags = SDL_WINDOW_OPENGL;
        if (!options_.offscreen) {
            // Shrinks only the window. Rendering, capture and pointer positions stay at
            // options_.width x options_.height.
            FitToDesktop(winW, winH);
            flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        }
        window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, winW, winH, flags);
        if (window_ == nullptr)
            return Fail(std::string("desktop: no window: ") + SDL_GetError());
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr)
            return Fail(std::string("desktop: no OpenGL ES 3.0 context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, context_);
        // Vsync at the display's rate; adaptive first so a missed frame tears instead of halving.
        if (!options_.offscreen && options_.vsync && SDL_GL_SetSwapInterval(-1) != 0)
            SDL_GL_SetSwapInterval(1);
        // Set explicitly, as a driver's default interval may already wait for the display.
        if (options_.offscreen || !options_.vsync)
            SDL_GL_SetSwapInterval(0);
        counterHz_ = SDL_GetPerformanceFrequency();
        if (!options_.offscreen) {
            // The display's rate paces the frames; a driver that ignores the swap interval
            // (software GL under a virtual X server) is paced by sleeping instead.
            SDL_DisplayMode mode;
            // Kept when the mode cannot be read or reports a rate of 0. Offscreen, refreshHz_
            // stays 0.
            refreshHz_ = 60;
            if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
                refreshHz_ = mode.refresh_rate;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            SDL_Rect bounds{0, 0, 0, 0};
            SDL_GetDisplayUsableBounds(0, &bounds);
            Log::Write("desktop: window " + std::to_string(ww) + "x" + std::to_string(wh) +
                       " on a " + std::to_string(bounds.w) + "x" + std::to_string(bounds.h) +
                       " desktop, game " + std::to_string(options_.width) + "x" +
                       std::to_string(options_.height) + ", " + std::to_string(refreshHz_) +
                       " Hz, vsync " + (options_.vsync ? "on" : "off") + " (swap interval " +
                       std::to_string(SDL_GL_GetSwapInterval()) + ")");
        }

        if (!target_.Make(options_.width, options_.height, options_.msaaSamples))
            return Fail("desktop: the frame buffer cannot be made");
        renderer_ = std::make_unique<GlRenderer>();
        std::string error;
        if (!renderer_->Init(&error))
            return Fail(error);
        // Task pictures and other previews are drawn with this context, on the frame thread.
        preview_ = std::make_unique<GlPreviewRenderer>();
        // The callback holds a bare this, so it must be taken out of the slot before this object
        // dies; the destructor does that. It switches context first because another back end's may
        // be current when a preview is asked for.
        SetPreviewRenderer([this](const std::vector<const SceneObject*>& roots,
                                  const PreviewCamera& camera, int w, int h) {
            MakeCurrent();
            return preview_->Render(roots, camera, w, h);
        });
        // Displaces an earlier owner, whose destructor then sees that the slot is no longer its
        // own and leaves it alone.
        PreviewOwner() = this;

        // Neither sound nor haptics can make Open fail: without a device the game runs silently or
        // without rumble.
        if (options_.openAudio) {
            std::string why;
            std::unique_ptr<AudioDevice> device = CreateOpenAlAudioDevice(&why);
            if (device == nullptr) {
                Log::Write("audio: " + why + "; playing silently");
                device = CreateNullAudioDevice();  // said above: it stays quiet
            }
            Audio::SetDevice(std::move(device));
        }
        if (options_.openHaptics) {
            if (auto device = CreateSdlHapticDevice()) {
                Haptics::SetDevice(std::move(device));
                // Set only once our device is installed, so the destructor never removes a haptic
                // device that someone else set.
                ownsHaptics_ = true;
            }
        }
        // Read last, so the time spent opening the window and devices does not count towards the
        // first frame.
        lastCounter_ = SDL_GetPerformanceCounter();
        return true;
    }

    // Empties the whole queue even after a quit request, so input queued behind it is still fed.
    // False means the run should end.
    bool PollEvents() override {
        bool keepRunning = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    keepRunning = false;
                    break;
                case SDL_WINDOWEVENT:
                    // SDL adds SDL_QUIT only when the last window closes, so with other windows
                    // open this is the only sign.
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                        keepRunning = false;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                        break;
                    if (touching_)
                        break;  // a finger already owns the pointer
                    if (e.type == SDL_MOUSEBUTTONDOWN)
                        Input::FeedPointerDown(FromWindow(e.button.x, e.button.y));
                    else
                        Input::FeedPointerUp(FromWindow(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEMOTION:
                    // Moves are fed whether or not a button is held.
                    if (e.motion.which != SDL_TOUCH_MOUSEID && !touching_)
                        Input::FeedPointerMove(FromWindow(e.motion.x, e.motion.y));
                    break;
                case SDL_FINGERDOWN:
                    if (touching_)
                        break;  // only the first finger is the pointer
                    // From here until this finger lifts, mouse events and other fingers are
                    // ignored. A second finger's moves and release fail the fingerId test below.
                    touching_ = true;
                    finger_ = e.tfinger.fingerId;
                    Input::FeedPointerDown(FromNormalized(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION:
                    if (touching_ && e.tfinger.fingerId == finger_)
                        Input::FeedPointerMove(FromNormalized(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERUP:
                    if (touching_ && e.tfinger.fingerId == finger_) {
                        touching_ = false;
                        Input::FeedPointerUp(FromNormalized(e.tfinger.x, e.tfinger.y));
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    // Auto-repeat of a held key is dropped, so one press feeds one down and one
                    // up.
                    if (e.key.repeat == 0)
                        FeedKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEWHEEL:
                    // preciseY keeps the fractional steps of touchpads. With a flipped direction
                    // the sign is turned back: -0.5 is fed as 0.5.
                    Input::FeedWheel(e.wheel.preciseY *
                                     (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
                    break;
                default:
                    break;
            }
        }
        return keepRunning;
    }

    // Measures from the previous call, or from the end of Open the first time. At 1,000,000,000
    // counts a second, a difference of 20,000,000 gives 0.02 s. Nothing is clamped, so a long
    // stall comes back as one long frame.
    double FrameSeconds() override {
        if (options_.simulatedTime)
            return 1.0 / 60.0;
        Uint64 now = SDL_GetPerformanceCounter();
        double seconds = double(now - lastCounter_) / double(counterHz_);
        lastCounter_ = now;
        return seconds;
    }

    int ScreenWidth() const override { return options_.width; }
    int ScreenHeight() const override { return options_.height; }

    void Render(Scene& scene) override {
        MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, target_.GetDrawFramebuffer());
        renderer_->Render(scene, options_.width, options_.height);
        // The blit below and CaptureScreen read the resolved image: GLES 3.0 can neither scale a
        // multisampled framebuffer in a blit nor read pixels from one.
        target_.Resolve();
        haveFrame_ = true;
        if (options_.offscreen) {
            // Nothing is swapped offscreen, so the flush is what hands the commands to the driver.
            glFlush();
            return;
        }
        // Letterboxed into the window at its aspect, filtered when scaled down.
        int dw = 0, dh = 0;
        // Drawable pixels, not window units: on a high-DPI display a 540x960 window may have
        // 1080x1920 of them. Mouse events use window units, so FromWindow asks for the other size.
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        SDL_Rect r = Letterbox(dw, dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.GetResolvedFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        // Paints the whole window, and the blit then covers the middle; what stays visible of the
        // clear is the bars.
        glClear(GL_COLOR_BUFFER_BIT);
        glBlitFramebuffer(0, 0, options_.width, options_.height, r.x, r.y, r.x + r.w, r.y + r.h,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(window_);
        PaceFrame();
    }

    // Reads the resolved frame, not the window, so the picture has the game's size and no bars. It
    // also stays valid after a swap, which leaves the window's back buffer undefined.
    bool CaptureScreen(const std::filesystem::path& file) override {
        if (!haveFrame_) {
            Log::Write("screenshot: no frame rendered yet for " + file.string());
            return false;
        }
        MakeCurrent();
        // Four bytes a pixel: 1080x1920 takes 8,294,400. The buffer is a member, so later captures
        // reuse its memory.
        pixels_.resize(size_t(options_.width) * size_t(options_.height) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.GetResolvedFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, options_.width, options_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        // glReadPixels delivers the bottom row first, hence the bottom-up writer.
        return WritePngBottomUp(file, pixels_.data(), options_.width, options_.height);
    }

private:
    // Every GL call of this back end goes to its own context, whichever back end was made or
    // closed last (SDL returns at once when it is current already).
    void MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

    // Sleeps out the rest of the display's frame when the swap came back early (no real vsync),
    // so a window never spins a core drawing frames nobody sees.
    void PaceFrame() {
        Uint64 now = SDL_GetPerformanceCounter();
        // The first frame has no earlier one to measure from, and with vsync off frames run
        // unpaced.
        if (options_.vsync && refreshHz_ > 0 && presentedFrames_ > 0) {
            const double period = 1.0 / double(refreshHz_);
            const double spent = double(now - lastPresent_) / double(counterHz_);
            // The 2 ms margin leaves a nearly full frame alone. At 60 Hz the period is 16.7 ms: a
            // frame that took 15 ms is not delayed, one that took 5 ms sleeps 11 ms, the fraction
            // being cut off.
            if (spent < period - 0.002) {
                SDL_Delay(Uint32((period - spent) * 1000.0));
                // Read again so that the next frame is measured from the end of the sleep. With
                // the old value the sleep would count as time spent, and the next frame would
                // hardly wait.
                now = SDL_GetPerformanceCounter();
            }
        }
        if (presentedFrames_ == 0)
            firstPresent_ = now;
        lastPresent_ = now;
        ++presentedFrames_;
    }

    // Returns false so that Open can record the reason and leave in one statement.
    bool Fail(std::string reason) {
        FailureReason() = std::move(reason);
        return false;
    }

    // The largest size of the game's aspect that fits the usable desktop, never above 1:1.
    void FitToDesktop(int& w, int& h) const {
        SDL_Rect usable;
        // On failure w and h keep what the caller put in, the full game size.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            return;
        WindowFit::FitToDesktop(options_.width, options_.height, usable.w, usable.h, w, h);
    }

    SDL_Rect Letterbox(int w, int h) const {
        WindowFit::Rect r = WindowFit::Letterbox(w, h, options_.width, options_.height);
        return SDL_Rect{r.x, r.y, r.w, r.h};
    }

    // A mouse position names a window pixel: its centre is the point pressed.
    Vec2 FromWindow(int x, int y) const {
        // Asked for at each event, so a resized window is taken into account at once. Pixel 0
        // becomes 0.5, and in a window 540 wide the last pixel, 539, becomes 539.5.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return WindowFit::WindowToGame(float(x) + 0.5f, float(y) + 0.5f, ww, wh, options_.width,
                                       options_.height);
    }

    // Touches come as 0..1 across the window, finer than its pixels.
    Vec2 FromNormalized(float nx, float ny) const {
        // 0.5 across a window 540 wide is 270. No half pixel is added, because a touch is already
        // a point and not a pixel number.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return WindowFit::WindowToGame(nx * float(ww), ny * float(wh), ww, wh, options_.width,
                                       options_.height);
    }

    // Scancodes name places on the keyboard, not letters, so the three keys stay side by side on
    // other layouts. Keys not listed are ignored.
    static void FeedKey(SDL_Scancode code, bool down) {
        switch (code) {
            case SDL_SCANCODE_A:
                Input::FeedKey(Key::A, down);
                break;
            case SDL_SCANCODE_S:
                Input::FeedKey(Key::S, down);
                break;
            case SDL_SCANCODE_D:
                Input::FeedKey(Key::D, down);
                break;
            case SDL_SCANCODE_LSHIFT:
                Input::FeedKey(Key::LeftShift, down);
                break;
            default:
                break;
        }
    }

    // A copy, never changed after construction, so the game's size is fixed for the back end's
    // life.
    DesktopOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<GlPreviewRenderer> preview_;
    int refreshHz_ = 0;
    // The frequency starts at 1 so that it is never a zero divisor before Open reads the real one.
    Uint64 counterHz_ = 1, firstPresent_ = 0, lastPresent_ = 0;
    int64_t presentedFrames_ = 0;
    GlRenderTarget target_;
    bool haveFrame_ = false;
    bool ownsHaptics_ = false;
    bool touching_ = false;
    // Means something only while touching_ is true; 0 is no marker for "no finger".
    SDL_FingerID finger_ = 0;
    Uint64 lastCounter_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace

std::unique_ptr<PlatformBackend> CreateDesktopBackend(const DesktopOptions& options) {
    // Drops the reason of an earlier failure, so after a success the string is empty.
    FailureReason().clear();
    auto backend = std::make_unique<DesktopBackend>(options);
    // Returning here destroys the half-opened back end, and its destructor releases what Open had
    // made so far.
    if (!backend->Open())
        return nullptr;
    return backend;
}

// Refers to the shared string, which the next CreateDesktopBackend clears; copy it to keep it
// longer.
const std::string& DesktopFailureReason() {
    return FailureReason();
}

}  // namespace Kelvara

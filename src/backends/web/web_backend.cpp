// The browser shell: a WebGL2 context on the page's canvas, the frame drawn at the game's size
// into a multisampled framebuffer, resolved, and scaled into the canvas.

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backends/gl/gl_render_target.h"
#include "backends/gl/gl_renderer.h"
#include "backends/openal/openal_audio.h"
#include "backends/web/internal/web_input.h"
#include "backends/web/internal/web_parts.h"
#include "backends/web/web_backend.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/base/log.h"
#include "engine/render/preview.h"
#include "engine/runtime/frame_loop.h"

namespace Kelvara {

void GameSizeForCanvas(int canvasW, int canvasH, int& gameW, int& gameH) {
    canvasW = std::max(canvasW, 1);
    canvasH = std::max(canvasH, 1);
    const double s = std::min(1.0, double(kMaxGameHeight) / double(canvasH));
    gameW = std::max(16, int(std::lround(canvasW * s)));
    gameH = std::max(16, int(std::lround(canvasH * s)));
}

namespace {

class WebBackend final : public PlatformBackend {
public:
    explicit WebBackend(const WebOptions& options) : options_(options), input_(options.canvas) {}

    ~WebBackend() override {
        input_.Uninstall();
        emscripten_set_webglcontextlost_callback(options_.canvas.c_str(), nullptr, EM_TRUE,
                                                 nullptr);
        emscripten_set_webglcontextrestored_callback(options_.canvas.c_str(), nullptr, EM_TRUE,
                                                     nullptr);
        emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
        if (ownsHaptics_)
            Haptics::SetDevice(nullptr);
        if (context_ > 0) {
            emscripten_webgl_make_context_current(context_);
            SetPreviewRenderer(nullptr);
            preview_.reset();
            renderer_.reset();
            target_.Delete();
            emscripten_webgl_destroy_context(context_);
        }
    }

    bool Open(std::string* error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = false;  // the frame has its own depth buffer
        attrs.stencil = false;
        attrs.antialias = false;  // and its own multisampling
        attrs.preserveDrawingBuffer = false;
        attrs.failIfMajorPerformanceCaveat = false;  // software WebGL still plays
        attrs.enableExtensionsByDefault = true;
        context_ = emscripten_webgl_create_context(options_.canvas.c_str(), &attrs);
        if (context_ <= 0) {
            *error = "web: this browser gives no WebGL2 context (WebGL2 is missing or turned off)";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        Log::Write(std::string("web: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                   ", " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        FollowCanvas();
        if (!target_.Make(gameW_, gameH_, options_.msaaSamples)) {
            *error = "web: the frame buffer cannot be made";
            return false;
        }
        if (!MakeRenderers(error))
            return false;
        emscripten_set_webglcontextlost_callback(options_.canvas.c_str(), this, EM_TRUE, OnLost);
        emscripten_set_webglcontextrestored_callback(options_.canvas.c_str(), this, EM_TRUE,
                                                     OnRestored);

        if (options_.openAudio) {
            std::string why;
            if (auto device = CreateOpenAlAudioDevice(&why))
                Audio::SetDevice(std::move(device));
            else
                Log::Write("audio: " + why + "; the game plays silently");
        }
        if (auto device = CreateVibrateHapticDevice()) {
            Haptics::SetDevice(std::move(device));
            ownsHaptics_ = true;
        }
        input_.Install([this](double clientX, double clientY) { return ToGame(clientX, clientY); });
        emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
        lastNow_ = emscripten_get_now();
        return true;
    }

    // Input arrives through the page's event callbacks between frames; a page never quits.
    bool PollEvents() override {
        FollowCanvas();
        return true;
    }

    // A page in the background gets no animation frames (and is paused outright, below): the
    // game waits for it instead of jumping ahead by the whole time away when it comes back.
    double FrameSeconds() override {
        const double now = emscripten_get_now();
        const double seconds = (now - lastNow_) / 1000.0;
        lastNow_ = now;
        return std::min(seconds, FrameLoop::kMaxFrameForFixedSteps);
    }

    int ScreenWidth() const override { return gameW_; }
    int ScreenHeight() const override { return gameH_; }

    void Render(Scene& scene) override {
        if (lost_)
            return;  // the game goes on; the picture comes back with the context
        glBindFramebuffer(GL_FRAMEBUFFER, target_.GetDrawFramebuffer());
        renderer_->Render(scene, gameW_, gameH_);
        target_.Resolve();
        // The canvas has the game's shape: the frame fills it, filtered when scaled.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.GetResolvedFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, canvasW_, canvasH_);
        glBlitFramebuffer(0, 0, gameW_, gameH_, 0, 0, canvasW_, canvasH_, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        if (!drawnOnce_) {
            drawnOnce_ = true;
            MarkFirstFrame();
        }
    }

    bool CaptureScreen(const std::filesystem::path& file) override {
        Log::Write("screenshot: the browser build takes no screenshots; " + file.string() +
                   " was not written");
        return false;
    }

private:
    bool MakeRenderers(std::string* error) {
        renderer_ = std::make_unique<GlRenderer>();
        if (!renderer_->Init(error))
            return false;
        // Task pictures and other previews are drawn with the same context.
        preview_ = std::make_unique<GlPreviewRenderer>();
        SetPreviewRenderer([this](const std::vector<const SceneObject*>& roots,
                                  const PreviewCamera& camera, int w,
                                  int h) { return preview_->Render(roots, camera, w, h); });
        return true;
    }

    // A tab sent to the background (another app, the phone locked) stops the game and its
    // sound; back in front, it goes on from the frame it stopped at.
    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        if (e->hidden && !self->paused_) {
            self->paused_ = true;
            PauseAnimationFrames();
            SuspendBrowserAudio();
            Log::Write("web: the page is in the background; the game is paused");
        } else if (!e->hidden && self->paused_) {
            self->paused_ = false;
            self->lastNow_ = emscripten_get_now();
            ResumeBrowserAudio();
            ResumeAnimationFrames();
            Log::Write("web: the page is back; the game goes on");
        }
        return EM_FALSE;
    }

    // Phones drop the GL context of a page in the background. Saying so (EM_TRUE) asks the
    // browser for it back; everything on the GPU is then made again from the CPU copies.
    static EM_BOOL OnLost(int, const void*, void* user) {
        static_cast<WebBackend*>(user)->lost_ = true;
        Log::Write("web: the WebGL context was lost; the picture waits for it to come back");
        return EM_TRUE;
    }

    static EM_BOOL OnRestored(int, const void*, void* user) {
        auto* self = static_cast<WebBackend*>(user);
        emscripten_webgl_make_context_current(self->context_);
        // The old names belong to the lost context: deleting them does nothing but set errors.
        SetPreviewRenderer(nullptr);
        self->preview_.reset();
        self->renderer_.reset();
        self->target_.Delete();
        while (glGetError() != GL_NO_ERROR) {
        }
        std::string error;
        if (!self->target_.Make(self->gameW_, self->gameH_, self->options_.msaaSamples) ||
            !self->MakeRenderers(&error)) {
            Log::Write("web: the WebGL context came back but the renderer did not: " + error);
            return EM_TRUE;
        }
        self->lost_ = false;
        Log::Write("web: the WebGL context is back");
        return EM_TRUE;
    }

    // The canvas's backing store follows its CSS size times the device pixel ratio, and the
    // game's screen follows the canvas (a phone turned, a window resized).
    void FollowCanvas() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(options_.canvas.c_str(), &cssW, &cssH);
        const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
        const int w = std::max(1, int(std::lround(cssW * ratio)));
        const int h = std::max(1, int(std::lround(cssH * ratio)));
        if (w != canvasW_ || h != canvasH_) {
            canvasW_ = w;
            canvasH_ = h;
            emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
            int gw = 0, gh = 0;
            GameSizeForCanvas(w, h, gw, gh);
            if ((gw != gameW_ || gh != gameH_) && renderer_ != nullptr &&
                !target_.Make(gw, gh, options_.msaaSamples)) {
                Log::Write("web: the frame buffer cannot be resized to " + std::to_string(gw) +
                           "x" + std::to_string(gh) + "; keeping " + std::to_string(gameW_) + "x" +
                           std::to_string(gameH_));
                return;
            }
            if (gw != gameW_ || gh != gameH_)
                Log::Write("web: canvas " + std::to_string(w) + "x" + std::to_string(h) +
                           " (pixel ratio " + std::to_string(ratio).substr(0, 4) + "), game " +
                           std::to_string(gw) + "x" + std::to_string(gh));
            gameW_ = gw;
            gameH_ = gh;
            FollowSafeInsets();
        }
        input_.UpdateCanvasBox();
    }

    // The notch and the home bar move with the screen's shape (a phone turned): read again with
    // it, and told to the layout only when they change.
    void FollowSafeInsets() {
        const Screen::SafeInsets insets = ReadSafeInsets(options_.canvas.c_str(), gameW_, gameH_);
        if (insets == Screen::GetSafeInsets())
            return;
        Screen::SetSafeInsets(insets);
        Log::Write("web: safe area insets " + std::to_string(int(insets.left)) + " " +
                   std::to_string(int(insets.top)) + " " + std::to_string(int(insets.right)) + " " +
                   std::to_string(int(insets.bottom)) + " (left top right bottom, game pixels)");
    }

    // A page point (CSS pixels from the viewport's top left) to game pixels from the bottom
    // left; points off the canvas map outside the screen, as a finger off the picture should.
    Vec2 ToGame(double clientX, double clientY) const {
        const WebInput::Box box = input_.CanvasBox();
        if (box.width <= 0 || box.height <= 0)
            return Vec2(0, 0);
        const double gx = (clientX - box.left) * gameW_ / box.width;
        const double gy = (clientY - box.top) * gameH_ / box.height;
        return Vec2(float(gx), float(gameH_ - gy));
    }

    WebOptions options_;
    WebInput input_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<GlPreviewRenderer> preview_;
    GlRenderTarget target_;
    int canvasW_ = 0, canvasH_ = 0, gameW_ = 1080, gameH_ = 1920;
    double lastNow_ = 0;
    bool drawnOnce_ = false;
    bool lost_ = false;
    bool paused_ = false;
    bool ownsHaptics_ = false;
};

}  // namespace

std::unique_ptr<PlatformBackend> CreateWebBackend(const WebOptions& options, std::string* error) {
    auto backend = std::make_unique<WebBackend>(options);
    std::string why;
    if (!backend->Open(&why)) {
        if (error != nullptr)
            *error = why;
        return nullptr;
    }
    return backend;
}

}  // namespace Kelvara

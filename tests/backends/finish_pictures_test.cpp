// Pictures of the end-of-level show with the real renderer: the character mid-turn, each
// emotion, the celebrities, the results with coins flying and the level-complete screen. They
// go to $KELVARA_PICTURES_DIR when it is set (for people to look at), else to a temporary
// folder; each must show more than one flat colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/desktop.h"
#include "finish_driver.h"
#include "temp_dir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Kelvara {
namespace {

using Testing::FinishDriver;
using Testing::Play;

// How many distinct colours the picture holds, sampled on a coarse grid.
size_t Colours(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (data == nullptr)
        return 0;
    std::set<unsigned> seen;
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8) {
            const unsigned char* p = &data[(size_t(y) * w + x) * 4];
            seen.insert(unsigned(p[0] / 16) << 8 | unsigned(p[1] / 16) << 4 | unsigned(p[2] / 16));
        }
    stbi_image_free(data);
    return seen.size();
}

// Draws only the frames that are photographed: the show runs hundreds of frames between two
// pictures, and drawing each would take minutes.
class PictureBackend : public PlatformBackend {
public:
    explicit PictureBackend(PlatformBackend& inner) : inner_(inner) {}
    bool PollEvents() override { return inner_.PollEvents(); }
    double FrameSeconds() override { return inner_.FrameSeconds(); }
    int ScreenWidth() const override { return inner_.ScreenWidth(); }
    int ScreenHeight() const override { return inner_.ScreenHeight(); }
    void Render(Scene& scene) override {
        if (draw)
            inner_.Render(scene);
    }
    bool CaptureScreen(const std::filesystem::path& file) override {
        return inner_.CaptureScreen(file);
    }
    bool draw = false;

private:
    PlatformBackend& inner_;
};

// An offscreen back end of its own: the show is timed, so every frame must be exactly 1/60 s
// however busy the machine is.
class FinishPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Log::SetQuiet(true);
        DesktopOptions options;
        options.offscreen = true;
        options.width = 540;
        options.height = 960;
        options.simulatedTime = true;
        options.openAudio = false;
        options.openHaptics = false;
        backend_ = CreateDesktopBackend(options).release();
        if (backend_ == nullptr)
            reason_ = DesktopFailureReason();
    }
    static void TearDownTestSuite() {
        App::SetBackend(nullptr);
        delete backend_;
        backend_ = nullptr;
    }
    void SetUp() override {
        if (backend_ == nullptr)
            GTEST_SKIP() << "no offscreen GLES 3 context: " << reason_;
        if (const char* dir = std::getenv("KELVARA_PICTURES_DIR"); dir != nullptr && *dir) {
            out_ = dir;
            std::filesystem::create_directories(out_);
        } else {
            temp_.emplace();
            out_ = temp_->Path();
        }
    }

    // Plays the show of a level slot and takes pictures at the given times after it starts.
    void Shoot(int slot, Play play, const std::vector<std::pair<float, std::string>>& shots,
               const std::string& events = {}) {
        PictureBackend pictures(*backend_);
        FinishDriver driver(pictures);
        ASSERT_TRUE(driver.Start(slot, 0, events.empty() ? std::filesystem::path() : out_ / events))
            << driver.error_;
        driver.PrepareHead(play);
        driver.Begin();
        for (const auto& [at, name] : shots) {
            driver.RunUntil(at - 1.0f / 60.0f);
            pictures.draw = true;
            driver.Frame();
            pictures.draw = false;
            const std::filesystem::path file = out_ / (name + ".png");
            ASSERT_TRUE(backend_->CaptureScreen(file)) << file;
            EXPECT_GT(Colours(file), 12u) << file;
        }
        driver.Stop();
    }

    static inline PlatformBackend* backend_ = nullptr;
    static inline std::string reason_;
    std::filesystem::path out_;
    std::optional<Testing::TempDir> temp_;
};

TEST_F(FinishPictures, TheFirstLevelFromTurnToLevelComplete) {
    Shoot(
        0, Play::good,
        {{2.6f, "finish_midturn"}, {7.5f, "finish_coins_flying"}, {10.4f, "finish_level_complete"}},
        "finish_level1_events.jsonl");
}

TEST_F(FinishPictures, ABadlyPlayedLevelWithCrosses) {
    Shoot(0, Play::bad, {{7.3f, "finish_bad_results"}});
}

TEST_F(FinishPictures, EveryEmotion) {
    // Slots 0..4 play happy, evil, cute, hello and what; after the turn, mid-move.
    const char* names[] = {"happy", "evil", "cute", "hello", "what"};
    for (int slot = 0; slot < 5; ++slot)
        Shoot(slot, Play::good, {{4.7f, std::string("finish_emotion_") + names[slot]}});
}

TEST_F(FinishPictures, EveryCelebrity) {
    Shoot(9, Play::good, {{2.0f, "finish_celeb_rockstar"}, {7.0f, "finish_celeb_complete"}},
          "finish_level10_events.jsonl");
    Shoot(19, Play::good, {{2.0f, "finish_celeb_scientist"}});
    Shoot(29, Play::good, {{2.0f, "finish_celeb_chef"}});
}

}  // namespace
}  // namespace Kelvara

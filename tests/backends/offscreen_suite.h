#pragma once
// One offscreen back end (SDL's offscreen driver, a GLES 3 context on Mesa) for a whole test
// suite: making a context costs about 100 ms. Tests skip, saying why, where none can be made.

#include <string>

#include <gtest/gtest.h>

#include "backends/sdl/desktop.h"
#include "engine/runtime/app.h"

namespace Kelvara {

template <int Width, int Height>
class OffscreenSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Log::SetQuiet(true);
        DesktopOptions options;
        options.offscreen = true;
        options.width = Width;
        options.height = Height;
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
        Log::SetQuiet(false);
    }
    void SetUp() override {
        if (backend_ == nullptr)
            GTEST_SKIP() << "no offscreen GLES 3 context: " << reason_;
    }

    static inline PlatformBackend* backend_ = nullptr;
    static inline std::string reason_;
};

}  // namespace Kelvara

#include "backends/sdl/png_capture.h"

#include <string>

#include "engine/runtime/app.h"

// Static so another part of the program may carry its own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace Kelvara {

bool WritePngBottomUp(const std::filesystem::path& file, const unsigned char* rgba, int width,
                      int height) {
    std::string png;
    auto append = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
    };
    // GL rows come bottom first; PNG wants the top row first.
    stbi_flip_vertically_on_write(1);
    if (stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4) == 0) {
        Log::Write("screenshot: cannot encode " + file.string());
        return false;
    }
    return WriteFileAtomically(file, png, "screenshot");
}

}  // namespace Kelvara

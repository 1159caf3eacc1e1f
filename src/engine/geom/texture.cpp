#include "engine/geom/texture.h"

#include <algorithm>
#include <string>

#include "engine/base/log.h"

namespace Kelvara {

// ---- Texture --------------------------------------------------------------------------------
Texture::Texture(int width, int height, Rgba fill) {
    int w = std::clamp(width, 1, kMaxSize), h = std::clamp(height, 1, kMaxSize);
    if (w != width || h != height)
        Log::Write("texture: size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is out of range 1.." + std::to_string(kMaxSize) + "; using " +
                   std::to_string(w) + "x" + std::to_string(h));
    width_ = w;
    height_ = h;
    pixels_.assign(static_cast<size_t>(w) * h, Pack(fill));
    dirty_ = {0, 0, w, h};
}

Texture::Texture(const Texture& other)
    : width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_),
      dirty_{0, 0, other.width_, other.height_} {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        MarkChanged({0, 0, width_, height_});
    }
    return *this;
}

std::vector<uint32_t>& Texture::EditPixels() {
    MarkChanged({0, 0, width_, height_});
    return pixels_;
}

Rgba Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return Rgba(0);
    return Unpack(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void Texture::SetPixel(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<size_t>(y) * width_ + x] = Pack(c);
    MarkChanged({x, y, x + 1, y + 1});
}

void Texture::Fill(Rgba c) {
    std::fill(pixels_.begin(), pixels_.end(), Pack(c));
    MarkChanged({0, 0, width_, height_});
}

void Texture::MarkChanged(Rect r) {
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, width_);
    r.y1 = std::min(r.y1, height_);
    if (r.IsEmpty())
        return;
    if (dirty_.IsEmpty()) {
        dirty_ = r;
    } else {
        dirty_.x0 = std::min(dirty_.x0, r.x0);
        dirty_.y0 = std::min(dirty_.y0, r.y0);
        dirty_.x1 = std::max(dirty_.x1, r.x1);
        dirty_.y1 = std::max(dirty_.y1, r.y1);
    }
    version_ = NextGeomVersion();
}

Texture::Rect Texture::TakeDirtyRect() {
    Rect r = dirty_;
    dirty_ = {};
    return r;
}

uint32_t Texture::Pack(Rgba c) {
    auto byte = [](float v) -> uint32_t {
        if (!(v > 0.0f))
            return 0;  // NaN too
        if (v >= 1.0f)
            return 255;
        return static_cast<uint32_t>(v * 255.0f + 0.5f);
    };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

Rgba Texture::Unpack(uint32_t t) {
    constexpr float k = 1.0f / 255.0f;
    return Rgba((t & 0xff) * k, (t >> 8 & 0xff) * k, (t >> 16 & 0xff) * k, (t >> 24 & 0xff) * k);
}

}  // namespace Kelvara

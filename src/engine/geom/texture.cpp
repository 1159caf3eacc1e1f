#include "engine/geom/texture.h"

#include <algorithm>
#include <cstdint>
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
    dirty_.Add({0, 0, w, h});
}

Texture::Texture(const Texture& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_) {
    dirty_.Add({0, 0, width_, height_});
}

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
    dirty_.Add(r);
    version_ = NextGeomVersion();
}

Texture::DirtyRects Texture::TakeDirtyRects() {
    DirtyRects r = dirty_;
    dirty_.Clear();
    return r;
}

// ---- Texture::DirtyRects ---------------------------------------------------------------------
namespace {
Texture::Rect Union(const Texture::Rect& a, const Texture::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
bool Overlap(const Texture::Rect& a, const Texture::Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
}  // namespace

void Texture::DirtyRects::Add(Rect r) {
    if (r.IsEmpty())
        return;
    for (;;) {
        // Merge with a rectangle it overlaps, or one whose union costs nothing extra (a
        // neighbour of the same height or width); the union may reach others, so look again.
        int hit = -1;
        for (int i = 0; i < count_ && hit < 0; ++i)
            if (Overlap(rects_[i], r) || Union(rects_[i], r).Area() <= rects_[i].Area() + r.Area())
                hit = i;
        if (hit >= 0) {
            r = Union(rects_[hit], r);
            RemoveAt(hit);
            continue;
        }
        if (count_ < kCapacity) {
            rects_[count_++] = r;
            return;
        }
        // Full: of the rectangles and the new one, the two whose union adds the fewest texels
        // become one (the strips of neighbouring brush cells join at almost no cost).
        size_t best = SIZE_MAX;
        int a = 0, b = -1;  // b == -1: the new rectangle
        for (int i = 0; i < count_; ++i) {
            size_t waste = Union(rects_[i], r).Area() - rects_[i].Area() - r.Area();
            if (waste < best) {
                best = waste;
                a = i;
                b = -1;
            }
            for (int j = i + 1; j < count_; ++j) {
                waste = Union(rects_[i], rects_[j]).Area() - rects_[i].Area() - rects_[j].Area();
                if (waste < best) {
                    best = waste;
                    a = i;
                    b = j;
                }
            }
        }
        if (b < 0) {
            r = Union(rects_[a], r);
            RemoveAt(a);
        } else {
            // r (disjoint from every rectangle) takes the pair's place, and the pair's union goes
            // round again, as it may overlap others now.
            const Rect merged = Union(rects_[a], rects_[b]);
            RemoveAt(b);  // b > a: a keeps its index
            rects_[a] = r;
            r = merged;
        }
    }
}

Texture::Rect Texture::DirtyRects::GetBounds() const {
    if (count_ == 0)
        return {};
    Rect b = rects_[0];
    for (int i = 1; i < count_; ++i)
        b = Union(b, rects_[i]);
    return b;
}

size_t Texture::DirtyRects::GetArea() const {
    size_t a = 0;
    for (int i = 0; i < count_; ++i)
        a += rects_[i].Area();
    return a;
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

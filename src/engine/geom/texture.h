#pragma once
// A CPU image with the region changed since the renderer last looked, for partial uploads.
// The region is a few rectangles, not one: a brush stroke touches several UV charts far apart
// in the atlas, and one rectangle around them all would send most of the texture again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/geom_version.h"

namespace Kelvara {

// A CPU RGBA8 image, row 0 at the bottom (v = 0), as UVs address it.
class Texture {
public:
    struct Rect {  // texels [x0, x1) x [y0, y1); empty when x0 >= x1
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
        size_t Area() const {
            return IsEmpty() ? 0 : static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0);
        }
    };
    // The changed region as at most kCapacity disjoint rectangles (fixed size: adding never
    // allocates). An added rectangle merges with every one it overlaps; when the list is full,
    // it merges with the one whose union wastes the fewest texels.
    class DirtyRects {
    public:
        static constexpr int kCapacity = 16;
        void Add(Rect r);
        void Clear() { count_ = 0; }
        bool IsEmpty() const { return count_ == 0; }
        int GetCount() const { return count_; }
        const Rect& operator[](int i) const { return rects_[i]; }
        const Rect* begin() const { return rects_; }
        const Rect* end() const { return rects_ + count_; }
        Rect GetBounds() const;
        size_t GetArea() const;  // texels, each counted once (the rectangles are disjoint)

    private:
        void RemoveAt(int i) { rects_[i] = rects_[--count_]; }
        Rect rects_[kCapacity];
        int count_ = 0;
    };

    Texture() = default;
    // Sizes below 1 or above kMaxSize are clamped into range (with a log line).
    Texture(int width, int height, Rgba fill = Rgba(1, 1, 1, 1));
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);

    static constexpr int kMaxSize = 8192;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Packed texels, r in the lowest byte (little-endian RGBA8 in memory).
    const std::vector<uint32_t>& GetPixels() const { return pixels_; }
    std::vector<uint32_t>& EditPixels();  // marks the whole texture changed
    // For writers that report their region themselves with MarkChanged(region).
    uint32_t* EditPixelsInPlace() { return pixels_.data(); }

    Rgba GetPixel(int x, int y) const;  // out of range: transparent black
    void SetPixel(int x, int y, Rgba c);
    void Fill(Rgba c);

    // Marks a region changed (bumps the version, adds it to the dirty rectangles).
    void MarkChanged(Rect region);
    // Bumps the version alone: for changes a renderer paints on its copy itself.
    void MarkRepainted() { version_ = NextGeomVersion(); }
    // The region changed since the last call; the renderer takes it for partial uploads.
    DirtyRects TakeDirtyRects();
    const DirtyRects& GetDirtyRects() const { return dirty_; }
    // The same as one rectangle around it all.
    Rect TakeDirtyRect() { return TakeDirtyRects().GetBounds(); }

    uint64_t GetVersion() const { return version_; }

    static uint32_t Pack(Rgba c);
    static Rgba Unpack(uint32_t texel);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    DirtyRects dirty_;
    uint64_t version_ = NextGeomVersion();
};

}  // namespace Kelvara

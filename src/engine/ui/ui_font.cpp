// The UI font: reads a TrueType file and bakes a signed-distance-field atlas of the glyphs the
// game's labels use (ASCII and Latin-1), once, at first use.

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>  // Required for: the glyph outlines and their distance fields

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "engine/ui/ui_text.h"

namespace Kelvara {

// The stb_truetype info keeps pointers into the bytes it was initialised with, so `data` lives
// beside `info` and must stay unchanged for as long as the font does.
struct UiFont::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    // One over the font's units per em. With 1000 units per em, an advance of 500 becomes 0.5 em,
    // which is 24 pixels at font size 48.
    float unitsToEm = 0;  // font units to em
};

// Defined here, below Impl, because destroying the owned Impl needs its complete type.
UiFont::~UiFont() = default;

namespace {

// A glyph between rasterising and atlas placement. The bitmaps wait here because the atlas height
// is known only after all of them are packed. `sdf` is an stb allocation, null for a glyph without
// an outline.
struct Baked {
    char32_t c;
    int w = 0, h = 0, xoff = 0, yoff = 0, advance = 0;
    unsigned char* sdf = nullptr;
    int x = 0, y = 0;  // top-down atlas position
};

constexpr int kAtlasWidth = 1024;
// 128 of 255 is about 0.5, the edge value the draw list promises for glyph alpha.
constexpr unsigned char kOnEdge = 128;

// The font reader trusts every offset in the file: a truncated or damaged file would have it
// read past the end. So before it sees the file, every table must lie inside it, and the
// tables it walks (glyph locations, metrics, character maps) must stay inside their own.
class FontCheck {
public:
    // Keeps only a reference, so the byte vector must outlive the check.
    explicit FontCheck(const std::vector<unsigned char>& d) : d_(d) {}

    // What is wrong, or "" when the reader can use the font at `start`.
    std::string Problem(size_t start) const {
        // The order of the checks matters: the directory must be proved present before Find and
        // Tag index into it. The header is 12 bytes with the table count at byte 4. Each directory
        // entry is 16 bytes, with the table's offset at 8 and its length at 12.
        if (!Has(start, 12))
            return "is truncated (no table directory)";
        const size_t tables = U16(start + 4);
        if (!Has(start + 12, tables * 16))
            return "is truncated (its table directory is cut off)";
        for (size_t i = 0; i < tables; ++i) {
            const size_t entry = start + 12 + i * 16;
            if (!Has(U32(entry + 8), U32(entry + 12)))
                return "is truncated (table " + Tag(entry) + " lies past the end of the file)";
        }
        for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp"})
            if (Find(start, tables, tag).size == 0)
                return std::string("has no ") + tag + " table";
        const Table head = Find(start, tables, "head"), hhea = Find(start, tables, "hhea");
        const Table maxp = Find(start, tables, "maxp"), hmtx = Find(start, tables, "hmtx");
        const Table cmap = Find(start, tables, "cmap");
        // These minimum lengths cover the fixed fields read below, such as byte 50 of head and
        // byte 34 of hhea.
        if (head.size < 54 || hhea.size < 36 || maxp.size < 6 || cmap.size < 4)
            return "has a header table that is too short";
        const size_t glyphs = U16(maxp.at + 4);
        // The count at byte 34 of hhea is the number of full metrics, 4 bytes each: 200 of them
        // need 800 bytes.
        if (hmtx.size < U16(hhea.at + 34) * 4)
            return "has a metrics table shorter than its header says";
        const size_t maps = U16(cmap.at + 2);
        if (cmap.size < 4 + maps * 8)
            return "has a character map table that is cut off";
        // The offset in a map record counts from the start of cmap, not of the file, so it is
        // compared with the table's own size.
        for (size_t i = 0; i < maps; ++i)
            if (U32(cmap.at + 4 + i * 8 + 4) + 4 > cmap.size)
                return "has a character map that lies outside its table";
        const Table glyf = Find(start, tables, "glyf"), loca = Find(start, tables, "loca");
        if (glyf.size == 0 && Find(start, tables, "CFF ").size == 0)
            return "has no glyph outlines";
        if (glyf.size > 0) {
            const bool wide = U16(head.at + 50) != 0;
            // There is one more location than glyphs, since a glyph ends where the next one
            // starts. 300 glyphs need 602 bytes in the short form or 1204 in the wide one.
            if (loca.size < (glyphs + 1) * (wide ? 4 : 2))
                return "has a glyph location table shorter than its glyph count";
            for (size_t g = 0; g <= glyphs; ++g) {
                // The short form stores half the real offset, so a stored 50 means byte 100.
                const size_t off = wide ? U32(loca.at + g * 4) : size_t(U16(loca.at + g * 2)) * 2;
                if (off > glyf.size)
                    return "has a glyph that lies outside its outline table";
            }
        }
        return {};
    }

private:
    struct Table {
        size_t at = 0, size = 0;
    };
    // Compares by subtraction because `at + n` could wrap around. In a 100-byte file, at 90 and n
    // 12 fails, as only 10 bytes remain.
    bool Has(size_t at, size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    // Big-endian reads. Out of range gives 0 rather than a read past the end, so a short table
    // shows up as a zero count or offset.
    size_t U16(size_t at) const { return Has(at, 2) ? size_t(d_[at]) << 8 | d_[at + 1] : 0; }
    size_t U32(size_t at) const { return Has(at, 4) ? U16(at) << 16 | U16(at + 2) : 0; }
    // Bytes outside printable ASCII become '?', as the tag goes into an error message. The entry
    // must already be known to lie inside the file.
    std::string Tag(size_t entry) const {
        std::string tag(reinterpret_cast<const char*>(&d_[entry]), 4);
        for (char& c : tag)
            c = (c >= 32 && c < 127) ? c : '?';
        return tag;
    }
    // Returns the first match, or a zero size when the tag is absent, so callers treat an empty
    // table like a missing one.
    Table Find(size_t start, size_t tables, std::string_view tag) const {
        for (size_t i = 0; i < tables; ++i) {
            const size_t entry = start + 12 + i * 16;
            if (std::string_view(reinterpret_cast<const char*>(&d_[entry]), 4) == tag)
                return {U32(entry + 8), U32(entry + 12)};
        }
        return {};
    }

    const std::vector<unsigned char>& d_;
};

}  // namespace

std::unique_ptr<UiFont> UiFont::LoadFromFile(const std::filesystem::path& file,
                                             std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<UiFont> {
        if (error != nullptr)
            *error = "ui: font file " + file.string() + ": " + what;
        return nullptr;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("not found");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("cannot be opened");
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // The smallest valid font has a 12-byte header and a table directory after it.
    if (data.size() < 64)
        return fail("is empty or truncated");
    // Gives 0 for a plain font file, the first font's position in a collection, and a negative
    // value when the signature is unknown.
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || size_t(offset) >= data.size())
        return fail("is not a TrueType font");
    if (std::string problem = FontCheck(data).Problem(size_t(offset)); !problem.empty())
        return fail(problem);

    std::unique_ptr<UiFont> font(new UiFont());
    font->file_ = file;
    font->impl_ = std::make_unique<Impl>();
    Impl& impl = *font->impl_;
    // Moved into place before stbtt_InitFont, so that `info` points into the buffer the font owns.
    impl.data = std::move(data);
    if (!stbtt_InitFont(&impl.info, impl.data.data(), offset))
        return fail("is not a TrueType font");
    float bakeScale = stbtt_ScaleForMappingEmToPixels(&impl.info, kBakeSize);
    if (!(bakeScale > 0))
        return fail("has no usable em size");
    impl.unitsToEm = bakeScale / kBakeSize;

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &lineGap);
    font->ascent_ = float(ascent) * impl.unitsToEm;
    font->descent_ = float(descent) * impl.unitsToEm;
    font->lineGap_ = float(lineGap) * impl.unitsToEm;

    std::vector<Baked> baked;
    auto bake = [&](char32_t c) {
        // Glyph 0 means the font lacks the character, which is then left out. '?' is baked
        // regardless, because FindGlyph falls back to it.
        if (c != '?' && stbtt_FindGlyphIndex(&impl.info, int(c)) == 0)
            return;
        Baked b{c};
        int lsb = 0;
        stbtt_GetCodepointHMetrics(&impl.info, int(c), &b.advance, &lsb);
        // The last scale makes the value drop from 128 on the outline to 0 at kPadding pixels
        // outside it, so the field uses the whole padding.
        b.sdf =
            stbtt_GetCodepointSDF(&impl.info, bakeScale, int(c), kPadding, kOnEdge,
                                  float(kOnEdge) / float(kPadding), &b.w, &b.h, &b.xoff, &b.yoff);
        baked.push_back(b);
    };
    for (char32_t c = 32; c < 127; ++c)
        bake(c);
    // Codes 127 to 159 are control characters and are skipped.
    for (char32_t c = 160; c < 256; ++c)
        bake(c);
    if (baked.empty())
        return fail("has none of the Latin glyphs");

    // Shelf packing, top-down, one pixel apart.
    int x = 0, y = 0, shelf = 0;
    for (Baked& b : baked) {
        if (b.sdf == nullptr)
            continue;
        // Starts a new shelf below the tallest glyph of the current one. At x 1000 a glyph 30 wide
        // needs 1031 columns, more than 1024, so it moves to x 0.
        if (x + b.w + 1 > kAtlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // Doubles until everything fits: with y 200 and a shelf of 60, the 261 rows needed give a
    // height of 512.
    int height = 64;
    while (height < y + shelf + 1)
        height *= 2;
    // Starts at alpha 0, which reads as far outside any outline, so the gaps between glyphs stay
    // empty.
    font->atlas_ = Texture(kAtlasWidth, height, Rgba(1, 1, 1, 0));
    std::vector<uint32_t>& px = font->atlas_.EditPixels();

    for (const Baked& b : baked) {
        UiFont::Glyph g;
        g.codepoint = b.c;
        g.advance = float(b.advance) * impl.unitsToEm;
        // A space has no bitmap but still gets an entry, because its advance is needed for
        // measuring.
        if (b.sdf != nullptr) {
            g.visible = true;
            for (int row = 0; row < b.h; ++row) {
                int texRow = height - 1 - (b.y + row);  // texture row 0 is the bottom
                for (int col = 0; col < b.w; ++col) {
                    uint32_t a = b.sdf[row * b.w + col];
                    px[size_t(texRow) * kAtlasWidth + size_t(b.x + col)] = 0x00FFFFFFu | (a << 24);
                }
            }
            // stb measures y downwards from the baseline, while the UI's y goes up, so the signs
            // flip and top and bottom swap. A yoff of -40 with height 50 spans from 10 below the
            // baseline to 40 above, in bake pixels before the division to em.
            g.offsetMin = Vec2(float(b.xoff), -float(b.yoff + b.h)) / kBakeSize;
            g.offsetMax = Vec2(float(b.xoff + b.w), -float(b.yoff)) / kBakeSize;
            // v is flipped like the rows: a glyph 50 high at y 0 in a 512-high atlas covers v from
            // 462/512 to 1.
            g.uvMin = Vec2(float(b.x) / kAtlasWidth, float(height - (b.y + b.h)) / float(height));
            g.uvMax = Vec2(float(b.x + b.w) / kAtlasWidth, float(height - b.y) / float(height));
            stbtt_FreeSDF(b.sdf, nullptr);
        }
        font->glyphs_.push_back(g);
    }
    // FindGlyph does a binary search, so the codepoint order must hold.
    std::sort(font->glyphs_.begin(), font->glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    auto q = std::find_if(font->glyphs_.begin(), font->glyphs_.end(),
                          [](const Glyph& g) { return g.codepoint == '?'; });
    font->fallback_ = q != font->glyphs_.end() ? size_t(q - font->glyphs_.begin()) : 0;
    return font;
}

const UiFont::Glyph& UiFont::FindGlyph(char32_t c) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), c,
                               [](const Glyph& g, char32_t v) { return g.codepoint < v; });
    if (it != glyphs_.end() && it->codepoint == c)
        return *it;
    return glyphs_[fallback_];
}

float UiFont::GetKerning(char32_t a, char32_t b) const {
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b))) * impl_->unitsToEm;
}

// Sums advances and pair kerning in em and scales once at the end. Advances of 0.6 and 0.5 with
// kerning -0.05 give 1.05 em, or 50.4 pixels at size 48. Empty text gives 0.
float UiFont::MeasureLine(std::u32string_view text, float fontSize) const {
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        w += FindGlyph(text[i]).advance;
        if (i > 0)
            w += GetKerning(text[i - 1], text[i]);
    }
    return w * fontSize;
}

// ---- The shared font ----------------------------------------------------------------------

namespace {
std::filesystem::path configuredPath;
std::unique_ptr<UiFont> shared;
bool sharedFailed = false;
}  // namespace

// Clears the failure mark so the next Get tries again. A font already loaded stays in use until
// ResetShared.
void UiFont::SetPath(std::filesystem::path path) {
    configuredPath = std::move(path);
    sharedFailed = false;
}

// Does not look at `sharedFailed`, so an explicit call retries after a failure, whereas Get does
// not.
bool UiFont::Load(std::string* error) {
    if (shared != nullptr)
        return true;
    // The configured file, then the copy the build or the install put with the program's data,
    // then the system's.
    std::vector<std::filesystem::path> files;
    if (!configuredPath.empty())
        files.push_back(configuredPath);
    // Skipped when it equals the configured path, so the same file is not tried and reported
    // twice.
    if (auto built = Resources::FindDataFile(kDataPath); built && *built != configuredPath)
        files.push_back(*built);
    files.emplace_back(kSystemPath);
    std::string tried;
    bool brokenBefore = false;  // an earlier choice was there but could not be used
    for (const std::filesystem::path& file : files) {
        std::string why;
        shared = LoadFromFile(file, &why);
        if (shared != nullptr) {
            // A missing first choice is the normal case from a build tree: the copy beside the
            // program stands in silently. A broken one is said once, with the file used.
            if (brokenBefore)
                Log::Write(tried + "; using " + file.string() + " instead");
            return true;
        }
        std::error_code ec;
        brokenBefore = brokenBefore || std::filesystem::exists(file, ec);
        // Drops the leading "ui: " of later messages, so the joined text carries the prefix once.
        tried += tried.empty() ? why : "; fallback " + why.substr(4);
    }
    sharedFailed = true;
    if (error != nullptr)
        *error = tried;
    return false;
}

const UiFont* UiFont::Get() {
    if (shared != nullptr)
        return shared.get();
    // Without this mark, each label layout without a font would search the files and log again.
    if (sharedFailed)
        return nullptr;  // reported once already
    std::string error;
    if (!Load(&error)) {
        Log::Write(error + "; labels are not drawn");
        return nullptr;
    }
    return shared.get();
}

// Destroys the font, so pointers obtained from Get become invalid. The configured path is kept,
// and the next Get loads afresh.
void UiFont::ResetShared() {
    shared.reset();
    sharedFailed = false;
}

}  // namespace Kelvara

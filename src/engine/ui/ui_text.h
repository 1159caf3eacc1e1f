#pragma once
// The UI font: one TrueType face baked once into a signed-distance-field atlas, so labels of any
// size stay crisp, and the text layout (rich-text tags, kerning, wrapping, alignment).
//
// The font is loaded lazily, the first time a label is measured or drawn: headless runs lay out
// buttons without it. The app may set a path; then fonts/DejaVuSans-Bold.ttf among the program's
// data (the build and the install copy it into share/kelvara) and the system copy are tried.
// With none, Load reports the file names and the app stops its start-up.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/mesh.h"  // Required for: Texture
#include "engine/ui/ui.h"

namespace Kelvara {

class UiFont {
public:
    static constexpr float kBakeSize = 64;  // em size of the baked glyphs, atlas pixels
    static constexpr int kPadding = 8;      // SDF spread around each glyph, atlas pixels
    static constexpr const char* kDataPath = "fonts/DejaVuSans-Bold.ttf";
    static constexpr const char* kSystemPath =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    struct Glyph {
        char32_t codepoint = 0;
        float advance = 0;  // em units
        // Quad relative to the pen on the baseline, em units, y up.
        Vec2 offsetMin{0, 0}, offsetMax{0, 0};
        Vec2 uvMin{0, 0}, uvMax{0, 0};
        bool visible = false;  // false for spaces
    };

    ~UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    // Reads and bakes one file. nullptr with `error` set ("ui: ... <file>: <what is wrong>").
    static std::unique_ptr<UiFont> LoadFromFile(const std::filesystem::path& file,
                                                std::string* error);

    // The shared font: the configured path, the program's data copy, then the system copy.
    static void SetPath(std::filesystem::path path);
    // Loads the shared font now if it is not loaded. False with `error` naming the files tried.
    static bool Load(std::string* error = nullptr);
    // The shared font, loading it on first use; nullptr when it cannot be loaded (logged once).
    static const UiFont* Get();
    static void ResetShared();  // forget the shared font (tests)

    // The glyph for a code point, or the '?' glyph when the font has none.
    const Glyph& FindGlyph(char32_t c) const;
    float GetKerning(char32_t a, char32_t b) const;  // em units
    float GetAscent() const { return ascent_; }      // em units, above the baseline
    float GetDescent() const { return descent_; }    // em units, negative
    float GetLineHeight() const { return ascent_ - descent_ + lineGap_; }
    // The SDF atlas: alpha is the distance field (0.5 on the glyph edge), rgb white.
    const Texture& GetAtlas() const { return atlas_; }
    const std::filesystem::path& GetFile() const { return file_; }

    // Width of one line of plain text at a font size (no tags, no wrapping).
    float MeasureLine(std::u32string_view text, float fontSize) const;

private:
    UiFont() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
    std::vector<Glyph> glyphs_;  // sorted by code point
    size_t fallback_ = 0;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    Texture atlas_;
};

// Removes rich-text tags and returns the plain code points with their colour (tagged: inside
// <color=...>). Malformed UTF-8 bytes become U+FFFD.
struct RichChar {
    char32_t c = 0;
    bool tagged = false;
    Rgba color{1, 1, 1, 1};
};
void ParseRichText(std::string_view text, std::vector<RichChar>& out);
// A colour name of the rich-text tag ("green", "#ff8800", "#ff880080"); false if unknown.
bool ParseRichTextColor(std::string_view value, Rgba& out);

// Lays text out in a rect of `rectSize` reference pixels. Wrapping breaks at spaces (a word
// longer than the line breaks between letters); '\n' always breaks.
void LayoutText(const UiFont& font, std::string_view text, float fontSize, Vec2 rectSize,
                TextAnchor alignment, bool wrap, float lineSpacing, TextLayout& out);

}  // namespace Kelvara

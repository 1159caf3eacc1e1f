/*
 * Follows UI text from markup to glyph quads: tags become coloured characters, characters become
 * wrapped and anchored lines, and a text component turns those into draw items. The layout tests
 * measure strings with the same font they lay out with, so the expected widths and positions are
 * worked out and not fixed numbers. They share one font, loaded on first use. The component test
 * relies on the font that UiFont::Get returns and is skipped where there is none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/ui/ui_text.h"
#include "ui_fixture.h"

namespace Kelvara {
namespace {

// The static is filled by the first caller and kept until the program ends, so the reference stays
// valid from one test to the next.
const UiFont& Font() {
    static std::unique_ptr<UiFont> font = [] {
        std::string error;
        auto f = UiFont::LoadFromFile(UiFont::kSystemPath, &error);
        EXPECT_NE(f, nullptr) << error;
        return f;
    }();
    return *font;
}

// A line is a half-open range of offsets into the plain text, where tags are already gone. The
// index must be below the line count, so callers assert that count first.
std::u32string LineText(const TextLayout& l, size_t i) {
    return l.plain.substr(l.lines[i].begin, l.lines[i].end - l.lines[i].begin);
}

TEST(RichText, TagsAreStrippedAndColourTheirText) {
    std::vector<RichChar> out;
    ParseRichText("<color=green>RESTART</color>!", out);
    // Seven letters and the exclamation mark. The count is asserted, not just expected, because
    // elements 0 and 7 are read next.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_TRUE(out[0].tagged);
    // The named green is the HTML one, 0, 128, 0 in bytes, and not full green.
    EXPECT_EQ(out[0].color, Rgba(0, 128 / 255.0f, 0, 1));
    EXPECT_FALSE(out[7].tagged);
    EXPECT_EQ(out[7].c, U'!');

    struct Case {
        const char* in;
        std::u32string plain;
    };
    // When an opening tag is refused it stays as text, but its closing tag is still dropped. In
    // the last case the bytes C3 A9 are one character, while FF can never occur in UTF-8 and
    // becomes the replacement character.
    for (const Case& c :
         {Case{"<b>bold</b> <i>x</i>", U"bold x"}, Case{"a <3 b", U"a <3 b"},  // not a tag
          Case{"<color=nope>x</color>", U"<color=nope>x"},  // unknown colour stays
          Case{"<size=40>big</size>", U"big"}, Case{"caf\xc3\xa9 \xff", U"caf\u00e9 \uFFFD"}}) {
        // The same vector is passed for each case, so the parser has to replace its contents and
        // not append to them.
        ParseRichText(c.in, out);
        std::u32string plain;
        for (auto& rc : out)
            plain.push_back(rc.c);
        EXPECT_EQ(plain, c.plain) << c.in;
    }
    Rgba hex;
    ASSERT_TRUE(ParseRichTextColor("#ff000080", hex));
    // Hex 80 is 128, which makes the alpha about 0.502. Four digits, as in the next check, are
    // refused.
    EXPECT_NEAR(hex.a, 128 / 255.0f, 1e-6f);
    EXPECT_FALSE(ParseRichTextColor("#ff00", hex));
}

TEST(TextLayout, WrapsAtSpacesInsideTheRect) {
    TextLayout l;
    const UiFont& f = Font();
    // Room for the widest of the expected lines, not for one more word on any of them.
    float width = std::max({f.MeasureLine(U"Drag the", 50), f.MeasureLine(U"point to", 50),
                            f.MeasureLine(U"the target", 50)}) +
                  1;
    // These two guard the test's own premise: if the font let one more word fit, the three
    // expected lines would no longer follow from the width.
    ASSERT_GT(f.MeasureLine(U"Drag the point", 50), width);
    ASSERT_GT(f.MeasureLine(U"point to the", 50), width);
    LayoutText(f, "Drag the point to the target", 50, {width, 500}, TextAnchor::UpperLeft, true, 1,
               l);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(LineText(l, 0), U"Drag the");
    EXPECT_EQ(LineText(l, 1), U"point to");
    EXPECT_EQ(LineText(l, 2), U"the target");
    for (const TextLine& line : l.lines)
        EXPECT_LE(line.width, width);

    // A word longer than the line breaks between letters; '\n' always breaks.
    LayoutText(f, "WWWWWWWWWW\nok", 50, {f.MeasureLine(U"WWWW", 50) + 1, 500},
               TextAnchor::UpperLeft, true, 1, l);
    // Four letters fit on a line, so the ten split into 4, 4 and 2, and the text after the newline
    // is the fourth line.
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(LineText(l, 0), U"WWWW");
    EXPECT_EQ(LineText(l, 3), U"ok");

    // Without wrapping one line stays one line, however narrow the rect.
    LayoutText(f, "Drag the point to the target", 50, {10, 500}, TextAnchor::UpperLeft, false, 1,
               l);
    EXPECT_EQ(l.lines.size(), 1u);
}

TEST(TextLayout, AlignmentPlacesTheBlockInTheRect) {
    const UiFont& f = Font();
    TextLayout l;
    const Vec2 rect(600, 300);
    // The origin is the rect's lower left corner and y grows upwards, so a block at the top has
    // its top at 300 and one at the bottom has it at its own height.
    struct Case {
        TextAnchor a;
        float left;  // expected x of the line start
        float top;   // expected top of the block
    };
    float w = f.MeasureLine(U"Level 7", 60);
    // Ascent and descent are given for font size 1. The descent is negative, below the baseline,
    // so subtracting it adds its depth.
    float h = (f.GetAscent() - f.GetDescent()) * 60;
    for (const Case& c : {Case{TextAnchor::UpperLeft, 0, 300},
                          Case{TextAnchor::MiddleCenter, (600 - w) / 2, (300 + h) / 2},
                          Case{TextAnchor::LowerRight, 600 - w, h}}) {
        LayoutText(f, "Level 7", 60, rect, c.a, true, 1, l);
        ASSERT_FALSE(l.glyphs.empty());
        // The first glyph's quad starts at the pen (its SDF padding to the left of it).
        float padding = float(UiFont::kPadding) / UiFont::kBakeSize * 60;
        const UiFont::Glyph& g = f.FindGlyph(U'L');
        // Taking the glyph's own offset, scaled to size 60, off the quad leaves the pen position.
        // The same is done for y to find the baseline, and the ascent added to that gives the top
        // of the block.
        EXPECT_NEAR(l.glyphs[0].min.x - g.offsetMin.x * 60, c.left, 0.01f) << int(c.a);
        float baseline = l.glyphs[0].max.y - g.offsetMax.y * 60;
        EXPECT_NEAR(baseline + f.GetAscent() * 60, c.top, 0.01f) << int(c.a);
        EXPECT_GT(padding, 0);
    }
}

TEST(TextLayout, KerningNarrowsPairsTheFontKerns) {
    const UiFont& f = Font();
    // DejaVu kerns "AV"; the pair is narrower than its letters apart.
    float pair = f.MeasureLine(U"AV", 100);
    float apart = f.MeasureLine(U"A", 100) + f.MeasureLine(U"V", 100);
    EXPECT_LT(pair, apart);
}

TEST(UiFont, MissingOrBrokenFileIsAnErrorNamingIt) {
    std::string error;
    EXPECT_EQ(UiFont::LoadFromFile("/nonexistent/Font.ttf", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos);
    EXPECT_NE(error.find("not found"), std::string::npos);

    auto bad = std::filesystem::temp_directory_path() / "kelvara_ui_bad_font.ttf";
    {
        // The inner scope closes the stream, so all 200 bytes are in the file before the loader
        // opens it.
        std::ofstream out(bad, std::ios::binary);
        out << std::string(200, 'x');
    }
    EXPECT_EQ(UiFont::LoadFromFile(bad, &error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    std::filesystem::remove(bad);
}

TEST(Text, LabelDrawsItsGlyphsAndReLaysOutOnlyOnChange) {
    UiTest::CanvasScene ui;
    SceneObject& o = ui.Box("levelLbl", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 100}, {0, 0});
    Text& t = o.AddComponent<Text>();
    t.text = "<color=#ff0000>x</color> 250";
    t.color = Rgba(1, 1, 1, 0.5f);
    UiDrawList list;
    BuildUiDrawList(ui.scene, 1080, 1920, list);
    if (UiFont::Get() == nullptr)
        GTEST_SKIP() << "no UI font on this machine";
    // The space takes up room but gives no item, so five characters make four.
    ASSERT_EQ(list.items.size(), 4u);  // x, 2, 5, 0
    EXPECT_EQ(list.fontAtlas, &UiFont::Get()->GetAtlas());
    EXPECT_EQ(list.items[0].kind, UiDrawKind::Glyph);
    // The tag sets the red, yet the component's alpha of 0.5 still applies.
    EXPECT_EQ(list.items[0].color, Rgba(1, 0, 0, 0.5f));
    EXPECT_EQ(list.items[1].color, Rgba(1, 1, 1, 0.5f));
    const TextLayout* first = t.GetLayout();
    // The buffer's address is kept, not a copy of the quads, to see that the second build still
    // uses the same storage.
    const TextGlyphQuad* glyphs = first->glyphs.data();
    BuildUiDrawList(ui.scene, 1080, 1920, list);
    EXPECT_EQ(t.GetLayout()->glyphs.data(), glyphs);
    // Nothing is called after the assignment: GetLayout has to notice the new text by itself.
    t.text = "x 260";
    EXPECT_EQ(t.GetLayout()->plain, U"x 260");
}

}  // namespace
}  // namespace Kelvara

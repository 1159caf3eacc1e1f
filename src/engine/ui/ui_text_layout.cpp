// Rich-text parsing and the layout of a label's lines and glyphs.

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/ui/internal/ui_walk.h"
#include "engine/ui/ui_text.h"

namespace Kelvara {

namespace {

// Turns a label's marked-up UTF-8 text into coloured code points, breaks them into lines and
// places a textured quad for each visible glyph. Text::GetLayout asks for the shared font and
// calls LayoutText only when an input has changed; LayoutText runs ParseRichText first, then
// wraps, then aligns. Positions are in the rect's units with y up, measured from its lower left
// corner.
struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};
// Packed as red, green, blue, alpha from the high byte down. Names must be lower case, because the
// lookup lowers only the text it is given.
constexpr std::array<NamedColor, 17> kNamedColors = {{
    {"black", 0x000000ff},
    {"blue", 0x0000ffff},
    {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},
    {"aqua", 0x00ffffff},
    {"darkblue", 0x0000a0ff},
    {"green", 0x008000ff},
    {"grey", 0x808080ff},
    {"gray", 0x808080ff},
    {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff},
    {"orange", 0xffa500ff},
    {"purple", 0x800080ff},
    {"red", 0xff0000ff},
    {"white", 0xffffffff},
    {"yellow", 0xffff00ff},
    {"silver", 0xc0c0c0ff},
}};

Rgba FromPacked(uint32_t v) {
    return Rgba(float((v >> 24) & 0xff), float((v >> 16) & 0xff), float((v >> 8) & 0xff),
                float(v & 0xff)) /
           255.0f;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One UTF-8 code point from text at i (advanced past it); U+FFFD for a malformed sequence.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    // The caller must ensure i is inside the text, as this byte is read unchecked.
    unsigned char b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80)
        return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0)
        return 0xFFFD;
    // Keeps the lead byte's payload bits: five, four or three for one, two or three following
    // bytes. For C3 A9 that leaves 3, and 3 << 6 | 0x29 is U+00E9.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call decodes it afresh and a '<' after a
        // cut-off sequence can still open a tag.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return c;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

bool ParseRichTextColor(std::string_view value, Rgba& out) {
    value = Unquote(value);
    if (!value.empty() && value[0] == '#') {
        std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8)
            return false;
        uint32_t v = 0;
        for (char c : hex) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = (v << 4) | uint32_t(d);
        }
        // Six digits mean opaque: ff8800 becomes ff8800ff.
        if (hex.size() == 6)
            v = (v << 8) | 0xff;
        out = FromPacked(v);
        return true;
    }
    for (const NamedColor& n : kNamedColors) {
        // Equal lengths are required before std::equal, which would otherwise read past the end of
        // a shorter value.
        if (n.name.size() != value.size())
            continue;
        bool same = std::equal(n.name.begin(), n.name.end(), value.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        });
        if (same) {
            out = FromPacked(n.rgba);
            return true;
        }
    }
    return false;
}

void ParseRichText(std::string_view text, std::vector<RichChar>& out) {
    out.clear();
    // Colours nest; the innermost wins. Kept small: labels hold a tag or two.
    Rgba stack[8];
    // Overflow counts colours opened beyond the eight slots, so their closing tags are used up
    // before any stored colour is popped.
    int depth = 0, overflow = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i + 1);
            size_t nextOpen = text.find('<', i + 1);
            // A '<' opens a tag only if a '>' comes before the next '<'. In "a < b <color=red>"
            // the first one stays text.
            if (close != std::string_view::npos &&
                (nextOpen == std::string_view::npos || close < nextOpen)) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool known = true;
                Rgba c;
                if (tag.starts_with("color=") && ParseRichTextColor(tag.substr(6), c)) {
                    if (depth < 8)
                        stack[depth++] = c;
                    else
                        ++overflow;
                } else if (tag == "/color") {
                    if (overflow > 0)
                        --overflow;
                    else if (depth > 0)
                        --depth;
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" ||
                           tag == "/size" || tag.starts_with("size=")) {
                    // Drawn the same: the font is bold and sizes are the label's.
                } else {
                    // An unknown tag or colour is drawn as typed, starting with its '<'.
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        RichChar rc;
        rc.c = DecodeUtf8(text, i);
        if (depth > 0) {
            rc.tagged = true;
            rc.color = stack[depth - 1];
        }
        out.push_back(rc);
    }
}

void LayoutText(const UiFont& font, std::string_view text, float fontSize, Vec2 rectSize,
                TextAnchor alignment, bool wrap, float lineSpacing, TextLayout& out) {
    static std::vector<RichChar> chars;  // reused: the frame thread is the only caller
    ParseRichText(text, chars);
    out.plain.clear();
    out.glyphs.clear();
    out.lines.clear();
    // One code point per RichChar, so the same index addresses both s and chars below.
    for (const RichChar& rc : chars)
        out.plain.push_back(rc.c);
    const std::u32string& s = out.plain;

    // Kerning looks back one character but not across a line start, so a character's advance
    // depends on where its line begins.
    auto advance = [&](size_t i, size_t lineStart) {
        float a = font.FindGlyph(s[i]).advance * fontSize;
        if (i > lineStart)
            a += font.GetKerning(s[i - 1], s[i]) * fontSize;
        return a;
    };
    // Trailing spaces stay in the line's range but not in its width, so centred and right-aligned
    // lines sit by their visible text.
    auto pushLine = [&](size_t begin, size_t end) {
        size_t trimmed = end;
        while (trimmed > begin && s[trimmed - 1] == ' ')
            --trimmed;
        float w = 0;
        for (size_t k = begin; k < trimmed; ++k)
            w += advance(k, begin);
        out.lines.push_back({begin, end, w});
    };

    // Without a positive width nothing could fit, so only '\n' breaks lines then.
    bool wrapping = wrap && rectSize.x > 0;
    size_t lineStart = 0, lastSpace = std::u32string::npos;
    float width = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            pushLine(lineStart, i);
            lineStart = i + 1;
            width = 0;
            lastSpace = std::u32string::npos;
            continue;
        }
        float adv = advance(i, lineStart);
        if (s[i] == ' ') {
            // A space never starts a new line itself; it may hang over the edge. The i > lineStart
            // test below keeps at least one character on each wrapped line.
            lastSpace = i;
        } else if (wrapping && i > lineStart && width + adv > rectSize.x) {
            // With advances of 3 and a width of 10, "ab cd" overflows at 'c' (9 + 3), so the line
            // ends at the space and 'c' starts the next. A space at the line's very start is not
            // used, since breaking there would give an empty line.
            if (lastSpace != std::u32string::npos && lastSpace > lineStart) {
                pushLine(lineStart, lastSpace);
                lineStart = lastSpace + 1;
            } else {
                pushLine(lineStart, i);
                lineStart = i;
            }
            lastSpace = std::u32string::npos;
            // The characters after the break move to the new line, so their width is counted
            // again; the current advance may also lose its kerning.
            width = 0;
            for (size_t k = lineStart; k < i; ++k)
                width += advance(k, lineStart);
            adv = advance(i, lineStart);
        }
        width += adv;
    }
    // Runs even for empty text, so there is at least one line and lines.size() - 1 below cannot
    // wrap round.
    pushLine(lineStart, s.size());

    float lineHeight = font.GetLineHeight() * fontSize * lineSpacing;
    float ascent = font.GetAscent() * fontSize;
    // Line spacing applies only between baselines. Descent is negative, so subtracting it adds the
    // depth below the last one.
    float blockHeight = float(out.lines.size() - 1) * lineHeight +
                        (font.GetAscent() - font.GetDescent()) * fontSize;
    // Relies on TextAnchor running row by row, top to bottom, with left, centre, right in each: 5
    // gives row 1, column 2, the middle right.
    int row = int(alignment) / 3, col = int(alignment) % 3;
    // In a rect 100 high, a block of 40 gets its top at 100, 70 or 40. Nothing is clamped, so a
    // larger block spills out.
    float top = row == 0 ? rectSize.y : row == 1 ? (rectSize.y + blockHeight) * 0.5f : blockHeight;
    float maxWidth = 0;
    for (size_t li = 0; li < out.lines.size(); ++li) {
        const TextLine& line = out.lines[li];
        maxWidth = std::max(maxWidth, line.width);
        float x = col == 0   ? 0
                  : col == 1 ? (rectSize.x - line.width) * 0.5f
                             : rectSize.x - line.width;
        float baseline = top - ascent - float(li) * lineHeight;
        for (size_t k = line.begin; k < line.end; ++k) {
            const UiFont::Glyph& g = font.FindGlyph(s[k]);
            // Must match the kerning in advance(), or the drawn line would differ from the width
            // used to align it.
            if (k > line.begin)
                x += font.GetKerning(s[k - 1], s[k]) * fontSize;
            if (g.visible) {
                TextGlyphQuad& q = out.glyphs.emplace_back();
                q.min = Vec2(x, baseline) + g.offsetMin * fontSize;
                q.max = Vec2(x, baseline) + g.offsetMax * fontSize;
                q.uvMin = g.uvMin;
                q.uvMax = g.uvMax;
                q.tagged = chars[k].tagged;
                q.color = chars[k].color;
            }
            x += g.advance * fontSize;
        }
    }
    out.size = Vec2(maxWidth, blockHeight);
}

// Returns nullptr without a font. Otherwise the pointer refers to this label's cache, whose
// contents are replaced once an input changes.
const TextLayout* Text::GetLayout() const {
    const UiFont* font = UiFont::Get();
    if (font == nullptr)
        return nullptr;
    Vec2 rectSize = UiWalk::GetLocalRect(GetGameObject()).size;
    Cache& c = cache_;
    // The label's own colour is not compared, because the quads carry only tag colours; changing
    // it needs no new layout.
    if (!c.valid || c.text != text || c.fontSize != fontSize || c.lineSpacing != lineSpacing ||
        c.rectSize != rectSize || c.alignment != alignment || c.wrap != wrap) {
        c.valid = true;
        c.text = text;
        c.fontSize = fontSize;
        c.lineSpacing = lineSpacing;
        c.rectSize = rectSize;
        c.alignment = alignment;
        c.wrap = wrap;
        LayoutText(*font, text, fontSize, rectSize, alignment, wrap, lineSpacing, c.layout);
    }
    return &c.layout;
}

}  // namespace Kelvara

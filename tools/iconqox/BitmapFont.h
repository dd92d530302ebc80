// The tool's own small bitmap font for labels on pictures it draws: 5 x 7 capitals, digits and
// a few signs (small letters are drawn as capitals; anything else as a blank).
#pragma once

#include <cstdint>
#include <string>

namespace iconqox {

constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;
constexpr int32_t kGlyphAdvance = 6;  // one column of space after each glyph

// Whether the pixel (x, y) of the glyph for c is ink; x < kGlyphWidth, y < kGlyphHeight.
bool GlyphInk(char c, int32_t x, int32_t y);
// The width of text at the scale (each font pixel scale x scale).
int32_t TextWidth(const std::string& text, int32_t scale);

}  // namespace iconqox

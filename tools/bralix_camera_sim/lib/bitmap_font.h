#pragma once

namespace bralixsim {

// A fixed 8 x 16 bitmap font for the streamed picture, so that drawing text needs neither a font
// library nor a GUI application object.
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// The 16 rows of a character's glyph (leftmost pixel in the high bit); '?' outside printable ASCII.
const unsigned char* glyphRows(char32_t c);

}  // namespace bralixsim

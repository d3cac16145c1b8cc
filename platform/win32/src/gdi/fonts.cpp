/*
 * Turns font requests and UTF-16 text into pixels on a DC's surface with FreeType, substituting a
 * DejaVu file for whatever face name was asked. Creating a font just stores the request; the first
 * call that measures or draws with it goes through face_of to font_face_for, which opens the file,
 * derives pixel metrics and shares the result between fonts. Text is decoded into whole
 * characters, then measured and painted from the same cached glyph advances, which is what lets
 * DrawTextW break and align lines before text_out paints them. text_out fills backgrounds first
 * and paint_run blends glyphs over them, so that order matters.
 */
#include "gdi/gdi_objects.h"

#include "win32/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace ovw::gdi {

// A FreeType face fixed at one pixel size and render mode, with the metrics worked out for it and
// the glyphs rendered so far. Fonts hold it through shared_ptr, and the last one to let go closes
// the FreeType face.
struct FontFace {
  FT_Face face = nullptr;
  std::u16string family;
  bool mono_render = false;
  bool fixed_pitch = false;
  bool bold = false, italic = false;
  int em = 0;
  LONG ascent = 0, descent = 0, external_leading = 0, ave_width = 0, max_width = 0;
  LONG underline_pos = 1, underline_thick = 1, strike_pos = 0;
  // left and top place the bitmap relative to the pen: left counts rightwards from it, top counts
  // upwards from the baseline to the first row. A default Glyph draws nothing and advances by 0.
  struct Glyph {
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> cov;  // coverage 0..255, w x h
  };
  // Filled on demand by glyph(). References to its elements survive later insertions, so a caller
  // may hold one glyph while asking for another.
  std::unordered_map<char32_t, Glyph> glyphs;
  ~FontFace() { if (face) FT_Done_Face(face); }
  const Glyph& glyph(char32_t c);
};

namespace {

// Started on first use and not shut down, so a face released late during exit still has its
// library.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      std::fprintf(stderr, "ovwin32: the FreeType library could not be started\n");
      std::abort();
    }
    return l;
  }();
  return lib;
}

// Finds one of the DejaVu files; the regular faces are required, the styled ones optional.
std::string find_font_file(const std::string& name) {
  // Failed searches are remembered too, as an empty path: a missing styled file costs one walk of
  // the font tree, and a font installed while the program runs is not noticed if it was already
  // looked for.
  static std::map<std::string, std::string> found;
  auto it = found.find(name);
  if (it != found.end()) return it->second;
  std::string path;
  // With an error_code the filesystem calls report failure instead of throwing; an error during
  // the walk ends it and leaves the path empty.
  std::error_code ec;
  const std::string usual = "/usr/share/fonts/truetype/dejavu/" + name;
  if (std::filesystem::exists(usual, ec)) {
    path = usual;
  } else {
    for (auto i = std::filesystem::recursive_directory_iterator("/usr/share/fonts", ec);
         !ec && i != std::filesystem::recursive_directory_iterator(); i.increment(ec))
      if (i->path().filename() == name) { path = i->path().string(); break; }
  }
  found[name] = path;
  return path;
}

enum class Family { Sans, Serif, Mono };

// The order of the tests decides names that match several. "DejaVu Sans Mono" holds both "mono"
// and "sans" and must come out Mono; "MS Sans Serif" holds both "sans" and "serif" and must come
// out Sans.
Family family_for(const LOGFONTW& lf) {
  std::string face = utf16_to_utf8(std::u16string(lf.lfFaceName, u16nlen(lf.lfFaceName, LF_FACESIZE)));
  // Taking the byte as unsigned char matters: UTF-8 bytes from 0x80 up would otherwise reach
  // tolower as negative values, which is undefined.
  std::transform(face.begin(), face.end(), face.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto has = [&](const char* w) { return face.find(w) != std::string::npos; };
  if (has("courier") || has("mono") || has("fixed") || has("console") || has("terminal") || has("typewriter"))
    return Family::Mono;
  if (has("sans") || has("arial") || has("helvetica") || has("tahoma") || has("verdana") || has("system") ||
      has("shell dlg") || has("segoe"))
    return Family::Sans;
  if (has("serif") || has("times") || has("roman") || has("georgia") || has("garamond") || has("palatino") ||
      has("century") || has("bookman") || has("book"))
    return Family::Serif;
  // Pitch and family bits count just when no name was given; a name that matches nothing above
  // gets Sans whatever its bits say.
  if (face.empty()) {
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return Family::Mono;
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return Family::Serif;
  }
  return Family::Sans;
}

// Builds names such as DejaVuSans-BoldOblique.ttf or DejaVuSerif-Italic.ttf. When the styled file
// is absent the regular one of the same family stands in; without that too, the process stops, so
// the returned path is not empty.
std::string file_for(Family f, bool bold, bool italic) {
  const char* base = f == Family::Mono ? "DejaVuSansMono" : f == Family::Serif ? "DejaVuSerif" : "DejaVuSans";
  const char* slant = f == Family::Serif ? "Italic" : "Oblique";
  std::string style = bold && italic ? std::string("-Bold") + slant : bold ? "-Bold" : italic ? std::string("-") + slant : "";
  std::string path = style.empty() ? "" : find_font_file(base + style + ".ttf");
  if (path.empty()) path = find_font_file(std::string(base) + ".ttf");
  if (path.empty()) {
    std::fprintf(stderr, "ovwin32: no font file %s.ttf under /usr/share/fonts (install fonts-dejavu-core)\n", base);
    std::abort();
  }
  return path;
}

LONG scaled(double units, double scale) { return LONG(std::lround(units * scale)); }

}  // namespace

// Renders a character on its first use and serves it from the cache afterwards. Control characters
// below 0x20 and characters FreeType fails on are cached as empty glyphs with no advance, so they
// take no room and are not retried.
const FontFace::Glyph& FontFace::glyph(char32_t c) {
  auto it = glyphs.find(c);
  if (it != glyphs.end()) return it->second;
  Glyph g;
  if (c >= 0x20) {
    // The load target picks the hinting and has to agree with the render mode below, or outlines
    // fitted for grey levels would be cut to one bit.
    FT_Int32 flags = FT_LOAD_DEFAULT | (mono_render ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(face, c, flags) == 0 &&
        FT_Render_Glyph(face->glyph, mono_render ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
      FT_GlyphSlot s = face->glyph;
      const FT_Bitmap& bm = s->bitmap;
      g.w = int(bm.width);
      g.h = int(bm.rows);
      g.left = s->bitmap_left;
      g.top = s->bitmap_top;
      // FreeType gives the advance in 1/64 pixel; adding 32 before the shift rounds to the nearest
      // pixel. 600 (9.375) becomes 9, 608 (9.5) becomes 10.
      g.advance = int((s->advance.x + 32) >> 6);
      g.cov.resize(size_t(g.w) * size_t(g.h));
      for (int y = 0; y < g.h; ++y) {
        // Rows lie pitch bytes apart, which need not equal the width: a one-bit row of 10 pixels
        // already takes at least 2 bytes, and rows may be padded.
        const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        // One-bit rows keep the leftmost pixel in the highest bit, so x = 10 reads bit 5 of byte
        // 1. Bits widen to 0 or 255, which gives paint_run one format for both modes.
        for (int x = 0; x < g.w; ++x)
          g.cov[size_t(y) * size_t(g.w) + size_t(x)] =
              bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
      }
    }
  }
  return glyphs.emplace(c, std::move(g)).first->second;
}

// One FreeType face per file, size and rendering; fonts of equal looks share it.
std::shared_ptr<FontFace> font_face_for(const LOGFONTW& lf) {
  // Weak pointers, so the cache does not keep a face open: it closes with the last font using it,
  // and a later request for the same key opens it again.
  static std::map<std::string, std::weak_ptr<FontFace>> cache;
  Family fam = family_for(lf);
  bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
  std::string path = file_for(fam, bold, italic);
  bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  // Underline and strikeout are left out of the key because paint_run draws them from the font's
  // own LOGFONTW, not from the shared face.
  std::string key = path + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfWidth) + "|" + (mono ? "m" : "a");
  if (auto f = cache[key].lock()) return f;

  auto f = std::make_shared<FontFace>();
  if (FT_New_Face(library(), path.c_str(), 0, &f->face) != 0) {
    std::fprintf(stderr, "ovwin32: the font file %s could not be read\n", path.c_str());
    std::abort();
  }
  FT_Face face = f->face;
  const double upem = face->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The OS/2 window metrics set the cell when the table exists. FreeType's descender is negative
  // below the baseline, hence the sign change in the fallback.
  double winAsc = os2 ? os2->usWinAscent : face->ascender, winDesc = os2 ? os2->usWinDescent : -face->descender;
  // A negative height is the character height (the em), a positive one the cell height.
  int em;
  // For a cell height the em is scaled down by the font's own proportions: with 2048 units per em,
  // window ascent 1901 and descent 483, height 12 gives 12 * 2048 / 2384 = 10.3, so em 10. Height
  // 0 is treated as a cell of 16.
  if (lf.lfHeight < 0) em = -lf.lfHeight;
  else if (lf.lfHeight > 0) em = int(std::lround(lf.lfHeight * upem / (winAsc + winDesc)));
  else em = int(std::lround(16 * upem / (winAsc + winDesc)));
  // Later steps divide by em, so a tiny cell must not round to 0.
  em = std::max(em, 1);
  double scale = em / upem;
  int xPixels = em;
  // lfWidth asks for an average character width, met by stretching horizontally: with em 20 and a
  // natural average of 10 pixels, a width of 15 gives 20 * 15 / 10 = 30 horizontal pixels per em.
  if (lf.lfWidth > 0 && os2 && os2->xAvgCharWidth > 0)
    xPixels = std::max(1, int(std::lround(em * lf.lfWidth / (os2->xAvgCharWidth * scale))));
  // Must come before any glyph() call, including the one for 'x' below, since glyphs are rendered
  // at the current size and then cached. The same holds for mono_render.
  FT_Set_Pixel_Sizes(face, FT_UInt(xPixels), FT_UInt(em));
  const double xscale = scale * xPixels / em;
  f->em = em;
  f->mono_render = mono;
  f->bold = bold;
  f->italic = italic;
  f->fixed_pitch = fam == Family::Mono;
  f->family = fam == Family::Mono ? u"DejaVu Sans Mono" : fam == Family::Serif ? u"DejaVu Serif" : u"DejaVu Sans";
  f->ascent = scaled(winAsc, scale);
  f->descent = scaled(winDesc, scale);
  // Rounding ascent and descent separately can miss the requested cell. In the example of height
  // 12 and em 10 they round to 9 and 2, so descent becomes 3.
  if (lf.lfHeight > 0) f->descent = std::max<LONG>(0, lf.lfHeight - f->ascent);  // the cell is what was asked for
  double lineGap = face->height - (face->ascender - face->descender);
  // The window cell may be taller than ascender plus descender; that excess already separates
  // lines, so it is taken off the line gap and the rest is floored at 0.
  f->external_leading = std::max<LONG>(0, scaled(lineGap - ((winAsc + winDesc) - (face->ascender - face->descender)), scale));
  f->ave_width = os2 && os2->xAvgCharWidth > 0 ? scaled(os2->xAvgCharWidth, xscale) : f->glyph(U'x').advance;
  f->max_width = scaled(double(face->bbox.xMax - face->bbox.xMin), xscale);
  // FreeType measures the underline upwards from the baseline, so it is usually negative; negated,
  // it is a distance down, kept at least 1 so the line does not touch the baseline row.
  f->underline_pos = std::max<LONG>(1, scaled(-face->underline_position, scale));
  f->underline_thick = std::max<LONG>(1, scaled(face->underline_thickness, scale));
  f->strike_pos = os2 ? std::max<LONG>(1, scaled(os2->yStrikeoutPosition, scale)) : f->ascent / 3;
  cache[key] = f;
  return f;
}

namespace {

// Joins surrogate pairs, so the result can be shorter than n: D83D DE00 becomes the single
// character 1F600. A surrogate without its partner passes through unchanged.
std::u32string decode(LPCWSTR s, int n) {
  std::u32string out;
  for (int i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Resolves the face on the font's first use and keeps it in the font, which makes the reference
// valid for as long as the font holds it. The DC must have a font selected.
FontFace& face_of(DC& dc) {
  Font& f = *dc.st.font;
  if (!f.face) f.face = font_face_for(f.lf);
  return *f.face;
}

// Adds plain advances without kerning, the same sum text_out makes when no dx is given, so
// measured and drawn widths agree.
int run_width(FontFace& f, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += f.glyph(c).advance;
  return w;
}

// Paints glyphs with their coverage blended over what is there, in the DC's text colour, from
// a pen position on the baseline (surface coordinates). `limit` (surface coordinates) further clips.
void paint_run(DC& dc, FontFace& f, int x, int baseline, const std::u32string& s, const std::vector<int>& advances,
               const RECT* limit) {
  Surface& surf = *dc.surface;
  const uint32_t fg = dc_native(dc, dc.st.text);
  // Converted back from the surface's own value, so the blended edges use the colour the solid
  // pixels really get.
  const COLORREF fgRgb = surf.to_rgb(fg);
  const Font& font = *dc.st.font;
  int pen = x;
  for (size_t i = 0; i < s.size(); ++i) {
    const FontFace::Glyph& g = f.glyph(s[i]);
    for (int gy = 0; gy < g.h; ++gy)
      for (int gx = 0; gx < g.w; ++gx) {
        int a = g.cov[size_t(gy) * size_t(g.w) + size_t(gx)];
        if (!a) continue;
        int sx = pen + g.left + gx, sy = baseline - g.top + gy;
        if (limit && (sx < limit->left || sx >= limit->right || sy < limit->top || sy >= limit->bottom)) continue;
        // Both clip tests come before the surface is read or written, as blending needs the pixel
        // underneath.
        if (!in_clip(dc, sx, sy)) continue;
        if (a == 255) { surf.put(sx, sy, fg); continue; }
        COLORREF bg = surf.to_rgb(surf.get(sx, sy));
        // Adding 127 rounds to nearest: coverage 64 with text 200 over background 100 gives (12800
        // + 19100 + 127) / 255 = 125.
        auto mix = [a](int f, int b) { return BYTE((f * a + b * (255 - a) + 127) / 255); };
        surf.put(sx, sy, surf.from_rgb(RGB(mix(GetRValue(fgRgb), GetRValue(bg)), mix(GetGValue(fgRgb), GetGValue(bg)),
                                           mix(GetBValue(fgRgb), GetBValue(bg)))));
      }
    pen = clamp_coord(int64_t(pen) + advances[i]);
  }
  // The lines run from x to the pen's final place, so they follow the glyph loop. The clip's
  // bounding box just shortens the scan for long runs; in_clip still decides per pixel, as a clip
  // region need not be a rectangle.
  const RECT box = rgn_box(dc_clip(dc));
  auto line = [&](int y, int thick) {
    for (int t = 0; t < thick; ++t)
      for (int px = std::max<int>(x, box.left); px < std::min<int>(pen, box.right); ++px) {
        int py = y + t;
        if (limit && (px < limit->left || px >= limit->right || py < limit->top || py >= limit->bottom)) continue;
        if (in_clip(dc, px, py)) surf.put(px, py, fg);
      }
  };
  if (font.lf.lfUnderline) line(baseline + f.underline_pos, int(f.underline_thick));
  if (font.lf.lfStrikeOut) line(baseline - f.strike_pos, int(f.underline_thick));
}

// Takes surface coordinates. Without a limit the whole rectangle is filled, and an empty
// intersection draws nothing.
void fill_bk(DC& dc, RECT r, const RECT* limit) {
  if (limit) {
    r.left = std::max(r.left, limit->left); r.top = std::max(r.top, limit->top);
    r.right = std::min(r.right, limit->right); r.bottom = std::min(r.bottom, limit->bottom);
  }
  if (r.left >= r.right || r.top >= r.bottom) return;
  Brush b;
  b.color = dc.st.bk;
  fill_rect_surface(dc, r, b, false);
}

// Draws one run at a logical point with the DC's alignment; returns its advance.
int text_out(DC& dc, int x, int y, UINT options, const RECT* rc, const std::u32string& s, const INT* dx) {
  FontFace& f = face_of(dc);
  std::vector<int> adv(s.size());
  int64_t total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // dx must hold one entry per decoded character, not per UTF-16 unit; ExtTextOutW merges the
    // entries of surrogate pairs beforehand.
    adv[i] = dx ? clamp_coord(dx[i]) : f.glyph(s[i]).advance;
    total += adv[i];
  }
  const int w = clamp_coord(total);
  const UINT align = dc.st.align;
  const bool update = align & TA_UPDATECP;
  if (update) { x = dc.st.cur.x; y = dc.st.cur.y; }
  int left = x;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit. Comparing the full
  // value first keeps centred text from being taken as right-aligned, and baseline text as
  // bottom-aligned.
  if ((align & TA_CENTER) == TA_CENTER) left = clamp_coord(int64_t(x) - w / 2);
  else if (align & TA_RIGHT) left = clamp_coord(int64_t(x) - w);
  int baseline = clamp_coord(int64_t(y) + f.ascent);
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = y;
  else if (align & TA_BOTTOM) baseline = clamp_coord(int64_t(y) - f.descent);
  int sx = to_sx(dc, left), sb = to_sy(dc, baseline);
  RECT limit{};
  const RECT* lim = nullptr;
  if (rc) {
    limit = RECT{to_sx(dc, rc->left), to_sy(dc, rc->top), to_sx(dc, rc->right), to_sy(dc, rc->bottom)};
    // ETO_OPAQUE fills the whole rectangle whatever the background mode is; an OPAQUE mode then
    // also fills the text's own cell. Both have to precede paint_run, which blends with what it
    // finds.
    if (options & ETO_OPAQUE) fill_bk(dc, limit, nullptr);
    if (options & ETO_CLIPPED) lim = &limit;
  }
  if (dc.st.bkmode == OPAQUE) fill_bk(dc, RECT{sx, sb - f.ascent, sx + w, sb + f.descent}, lim);
  paint_run(dc, f, sx, sb, s, adv, lim);
  if (update) {
    // The current position moves past the text in the direction it was aligned from.
    if ((align & TA_CENTER) == TA_CENTER) {}
    else if (align & TA_RIGHT) dc.st.cur.x = clamp_coord(int64_t(dc.st.cur.x) - w);
    else dc.st.cur.x = clamp_coord(int64_t(dc.st.cur.x) + w);
  }
  return w;
}

struct Line {
  std::u32string text;
  int prefix = -1;  // index of the character a '&' marks
};

// A doubled '&' yields one literal '&', and the first single one sets the mark: "&Save && E&xit"
// becomes "Save & Exit" with prefix 0, the later mark being dropped without a trace. The index
// counts characters of the stripped text.
Line strip_prefix(const std::u32string& s, bool noPrefix) {
  Line l;
  if (noPrefix) { l.text = s; return l; }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != U'&' && l.prefix < 0) l.prefix = int(l.text.size());
    } else if (s[i] == U'&') {
      continue;  // a '&' at the end marks nothing
    }
    l.text.push_back(s[i]);
  }
  return l;
}

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  OV_GDI_LOCK;
  if (!lf) return nullptr;
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  // The caller's name may fill the whole array without an end; this keeps the stored copy
  // terminated.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(insert_obj(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  // Zeroed, so a null face leaves an empty name and family_for falls back on the pitch and family
  // bits.
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face) lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  // Null text is accepted with a count of 0, which lets a caller use ETO_OPAQUE just to fill a
  // rectangle.
  if (!dc || (count && !text)) return FALSE;
  std::u32string s = count ? decode(text, int(count)) : std::u32string();
  // Advances given per UTF-16 unit: a surrogate pair takes the first of its two.
  std::vector<INT> adv;
  // The sizes differ when decode joined a pair. The two advances of a pair are added: entries 7,
  // 9, 3 with the last two forming a pair become 7, 12.
  if (dx && s.size() != count) {
    for (UINT i = 0; i < count; ++i) {
      adv.push_back(dx[i]);
      if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count) adv.back() += dx[++i];
    }
    dx = adv.data();
  }
  text_out(*dc, x, y, options, rc, s, dx);
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  // Must precede the cast, which would turn a negative count into a huge unsigned one.
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  FontFace& f = face_of(*dc);
  size->cx = run_width(f, decode(text, count));
  // The height comes from the font, so an empty string still measures one line high.
  size->cy = f.ascent + f.descent;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !tm) return FALSE;
  FontFace& f = face_of(*dc);
  const LOGFONTW& lf = dc->st.font->lf;
  *tm = TEXTMETRICW{};
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.descent;
  tm->tmHeight = f.ascent + f.descent;
  // What the cell has beyond the em: a cell of 12 with em 10 gives 2.
  tm->tmInternalLeading = tm->tmHeight - f.em;
  tm->tmExternalLeading = f.external_leading;
  tm->tmAveCharWidth = f.ave_width;
  tm->tmMaxCharWidth = f.max_width;
  // Reports the two weights a face can be chosen by, not the number in lfWeight.
  tm->tmWeight = f.bold ? FW_BOLD : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.italic;
  tm->tmUnderlined = lf.lfUnderline;
  tm->tmStruckOut = lf.lfStrikeOut;
  BYTE familyBits = f.fixed_pitch ? FF_MODERN : f.family == u"DejaVu Serif" ? FF_ROMAN : FF_SWISS;
  // TMPF_FIXED_PITCH means the reverse of its name: the bit is set for variable-pitch fonts.
  tm->tmPitchAndFamily = BYTE(familyBits | TMPF_TRUETYPE | TMPF_VECTOR | (f.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  return TRUE;
}

// Returns the name of the substituted family, not the one requested: a font created as "Arial"
// answers "DejaVu Sans". Lengths include the end, so with no buffer that name returns 12.
int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc) return 0;
  const std::u16string& name = face_of(*dc).family;
  if (!face) return int(name.size()) + 1;
  if (count <= 0) return 0;
  lstrcpynW(face, name.c_str(), count);
  return lstrlenW(face) + 1;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || !rc || (!text && count)) return 0;
  // What DT_MODIFYSTRING may write: the characters given, or the text's characters and its end,
  // which stays an end.
  const bool terminated = count < 0;
  // For terminated text this excludes the end, so index capacity is still the caller's own
  // terminator.
  const int capacity = terminated ? lstrlenW(text) : count;
  if (count < 0) count = lstrlenW(text);
  FontFace& f = face_of(*dc);
  const int lineH = f.ascent + f.descent;
  const int width = clamp_coord(int64_t(rc->right) - rc->left);
  const bool single = format & DT_SINGLELINE;
  std::u32string all = decode(text, count);

  // Paragraphs, then lines broken between words to fit the width.
  std::vector<std::u32string> paras;
  if (single) {
    std::u32string s;
    for (char32_t c : all) if (c != U'\r' && c != U'\n') s.push_back(c);
    paras.push_back(s);
  } else {
    std::u32string cur;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == U'\r' || all[i] == U'\n') {
        // CR LF counts as one break, while a lone CR or LF also ends a paragraph.
        if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
        paras.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(all[i]);
      }
    }
    // Added even when empty, so text ending in a break gets a last blank line and empty text still
    // makes one line.
    paras.push_back(cur);
  }
  const bool noPrefix = format & DT_NOPREFIX;
  std::vector<Line> lines;
  for (const std::u32string& p : paras) {
    if (!(format & DT_WORDBREAK) || single) { lines.push_back(strip_prefix(p, noPrefix)); continue; }
    size_t start = 0;
    for (;;) {
      // The longest run of whole words from `start` that fits; a word wider than the line stands alone.
      size_t fit = std::u32string::npos, pos = start;
      for (;;) {
        size_t next = p.find(U' ', pos);
        size_t wordEnd = next == std::u32string::npos ? p.size() : next;
        // Measured with the '&' marks stripped, as they take no room when drawn. The test is
        // skipped while nothing has been accepted, which lets the first word through at any width.
        if (fit != std::u32string::npos && run_width(f, strip_prefix(p.substr(start, wordEnd - start), noPrefix).text) > width)
          break;
        fit = wordEnd;
        if (next == std::u32string::npos) break;
        pos = next + 1;
      }
      lines.push_back(strip_prefix(p.substr(start, fit - start), noPrefix));
      // Spaces at the break are dropped: if "one two" fits from "one two three", fit is 7 and the
      // next line starts at 8. As fit lies on a space or at the end, the loop makes progress each
      // time.
      start = fit;
      while (start < p.size() && p[start] == U' ') ++start;
      if (start >= p.size()) break;
    }
  }
  // Both flags cut character by character until the dots fit. In a width too small for the dots
  // themselves, the dots alone remain.
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    const std::u32string dots = U"...";
    for (Line& l : lines) {
      if (run_width(f, l.text) <= width) continue;
      while (!l.text.empty() && run_width(f, l.text + dots) > width) l.text.pop_back();
      l.text += dots;
      // A mark on a character that was cut off would now point into the dots or past the end.
      if (l.prefix >= int(l.text.size()) - 3) l.prefix = -1;
      if ((format & DT_MODIFYSTRING) && lines.size() == 1) {
        // The shortened line goes back into the caller's text, cut to what the text can hold.
        std::u16string out;
        for (char32_t c : l.text) {
          if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
          } else {
            out.push_back(char16_t(c));
          }
        }
        // With DT_MODIFYSTRING the caller must pass writable storage despite the const parameter.
        // What is written is the text with its '&' marks already removed.
        auto* writable = const_cast<WCHAR*>(text);
        const size_t n = std::min(out.size(), size_t(capacity));
        std::copy(out.begin(), out.begin() + std::ptrdiff_t(n), writable);
        // With an explicit count the end is written when there is room for it: 4 units into a
        // count of 5 puts it at index 4, while 5 units get none. Terminated text can use index
        // capacity as well.
        if (terminated || n < size_t(capacity)) writable[n] = 0;
      }
    }
  }
  int maxW = 0;
  for (const Line& l : lines) maxW = std::max(maxW, run_width(f, l.text));
  const int textH = lineH * int(lines.size());
  // Runs after wrapping and shortening, so the incoming width shapes the result. Nothing is drawn,
  // and left and top stay put.
  if (format & DT_CALCRECT) {
    rc->right = clamp_coord(int64_t(rc->left) + maxW);
    rc->bottom = clamp_coord(int64_t(rc->top) + textH);
    return textH;
  }
  int y = rc->top;
  if (single && (format & DT_VCENTER)) y = clamp_coord(rc->top + (int64_t(rc->bottom) - rc->top - lineH) / 2);
  else if (single && (format & DT_BOTTOM)) y = clamp_coord(int64_t(rc->bottom) - lineH);
  const int startY = y;
  // text_out obeys the DC's alignment, while the positions below are top-left corners. Clearing it
  // also switches off TA_UPDATECP, which would replace x and y with the current position.
  UINT savedAlign = dc->st.align;
  dc->st.align = TA_LEFT | TA_TOP;
  const UINT opts = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const Line& l : lines) {
    int w = run_width(f, l.text);
    int x = rc->left;
    if (format & DT_CENTER) x = clamp_coord(rc->left + (int64_t(width) - w) / 2);
    else if (format & DT_RIGHT) x = clamp_coord(int64_t(rc->right) - w);
    text_out(*dc, x, y, opts, rc, l.text, nullptr);
    if (l.prefix >= 0) {
      // The marked character is underlined in the text colour.
      int px = x + run_width(f, l.text.substr(0, size_t(l.prefix)));
      int pw = f.glyph(l.text[size_t(l.prefix)]).advance;
      RECT u{px, y + f.ascent + 1, px + pw, y + f.ascent + 2};
      // fill_rect_surface is given no limit here, so the mark is cut to the rectangle by hand, in
      // logical units before conversion.
      if (!(format & DT_NOCLIP)) {
        u.left = std::max(u.left, rc->left); u.right = std::min(u.right, rc->right);
        u.top = std::max(u.top, rc->top); u.bottom = std::min(u.bottom, rc->bottom);
      }
      Brush b;
      b.color = dc->st.text;
      if (u.left < u.right && u.top < u.bottom)
        fill_rect_surface(*dc, RECT{to_sx(*dc, u.left), to_sy(*dc, u.top), to_sx(*dc, u.right), to_sy(*dc, u.bottom)}, b, false);
    }
    y = clamp_coord(int64_t(y) + lineH);
  }
  dc->st.align = savedAlign;
  // Measured from the rectangle's top to the bottom of the text: a 16-high line centred in a
  // height of 40 starts 12 down and returns 28.
  return (startY - rc->top) + textH;
}

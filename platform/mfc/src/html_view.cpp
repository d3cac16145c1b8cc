// The HTML view over a local page shown as text.
#include "afxhtml.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

// Shows an HTML file as plain lines of text. Navigate2 stores the location and Load reads the
// file, has parse_html_page reduce it to a title, lines and a refresh delay, then sets the timer,
// asks for a repaint and calls the two notification methods. OnDraw paints the stored lines, and
// OnWndMsg runs Load again when the timer fires. Each load replaces m_page as a whole.
IMPLEMENT_DYNAMIC(CHtmlView, CView)

namespace {

constexpr UINT_PTR kRefreshTimer = 0x4854;  // "HT"

// Changes ASCII letters only and keeps the length, so positions found in the lowered copy also
// hold in the original.
std::u16string lower_ascii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// An entity at text[at] ('&'); appends what it stands for and answers the characters read.
size_t read_entity(const std::u16string& text, size_t at, std::u16string& out) {
  const size_t end = text.find(u';', at);
  // Without a semicolon within ten characters the '&' is plain text; answering 1 lets the caller
  // read what follows normally.
  if (end == std::u16string::npos || end - at > 10) {
    out += u'&';
    return 1;
  }
  const std::u16string name = text.substr(at + 1, end - at - 1);
  static const struct {
    const char16_t* name;
    char16_t c;
  } named[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '}};
  for (const auto& n : named)
    if (name == n.name) {
      out += n.c;
      return end - at + 1;
    }
  // "&#x41;" has the name "#x41": the digits start at index 2 and give 4 * 16 + 1 = 65, the letter
  // A.
  if (name.size() > 1 && name[0] == u'#') {
    unsigned long code = 0;
    bool ok = true;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    for (size_t i = hex ? 2 : 1; i < name.size() && ok; ++i) {
      const char16_t c = name[i];
      int digit = c >= u'0' && c <= u'9' ? c - u'0' : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10 : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (digit < 0) ok = false;
      else code = code * (hex ? 16 : 10) + unsigned(digit);
      // Checked after each digit, so the loop stops long before the number could overflow.
      if (code > 0x10FFFF) ok = false;
    }
    // Zero and codes from 0xD800 up are not converted; such an entity stays in the text as
    // written.
    if (ok && code > 0 && code < 0xD800) {
      out += char16_t(code);
      return end - at + 1;
    }
  }
  out += u'&';
  return 1;
}

// The value of an attribute inside a tag's text (lower-cased), or empty.
std::u16string attribute(const std::u16string& tag, const std::u16string& lowerTag, const char16_t* name) {
  // The search uses the lowered tag but the value is cut from the original, which keeps its case.
  const std::u16string key = std::u16string(name) + u"=";
  size_t at = lowerTag.find(key);
  if (at == std::u16string::npos) return {};
  at += key.size();
  if (at >= tag.size()) return {};
  const char16_t quote = tag[at] == u'"' || tag[at] == u'\'' ? tag[at] : 0;
  if (quote) ++at;
  // A quoted value runs to the same quote sign, an unquoted one to the next blank; without an end
  // it takes the rest of the tag.
  size_t end = at;
  while (end < tag.size() && (quote ? tag[end] != quote : !is_blank(tag[end]))) ++end;
  return tag.substr(at, end - at);
}

std::u16string decode(const std::string& bytes) {
  // Only a UTF-8 byte order mark selects UTF-8; other bytes are read in the ANSI code page.
  if (bytes.size() >= 3 && std::equal(bytes.begin(), bytes.begin() + 3, "\xEF\xBB\xBF"))
    return utf8_to_utf16(std::string_view(bytes).substr(3));
  return ansi_to_utf16(bytes);
}

std::u16string location_path(const std::u16string& url) {
  const std::u16string lower = lower_ascii(url.substr(0, 8));
  if (lower.rfind(u"file:///", 0) == 0 || lower.rfind(u"file://", 0) == 0 || lower.rfind(u"file:", 0) == 0) {
    size_t from = lower.rfind(u"file:///", 0) == 0 ? 8 : lower.rfind(u"file://", 0) == 0 ? 7 : 5;
    std::u16string path = url.substr(from);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
  }
  return url;
}

}  // namespace

ovmfc::HtmlPage ovmfc::parse_html_page(const std::string& raw) {
  HtmlPage page;
  const std::u16string text = decode(raw.substr(0, std::min(raw.size(), kHtmlPageLimit)));
  std::u16string line;
  // Remembers a blank that is written only when more text follows, so runs shrink to one space.
  bool blank = false;
  auto end_line = [&] {
    while (!line.empty() && line.back() == u' ') line.pop_back();
    if (!line.empty()) page.lines.push_back(line);
    line.clear();
    blank = false;
  };
  // Body gathers lines, Title gathers the title, and Skip drops everything up to the tag in
  // skipUntil.
  enum { Body, Title, Skip } mode = Body;
  std::u16string skipUntil;  // the closing tag that ends a skipped part
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'<') {
      // Comments are tested before tags because they may contain '>'; an unclosed one swallows the
      // rest of the page.
      if (text.compare(i, 4, u"<!--") == 0) {
        const size_t end = text.find(u"-->", i + 4);
        i = end == std::u16string::npos ? text.size() : end + 3;
        continue;
      }
      const size_t end = text.find(u'>', i + 1);
      // An unclosed tag ends the parse, but the line gathered so far is still added.
      if (end == std::u16string::npos) break;
      const std::u16string tag = text.substr(i + 1, end - i - 1);
      const std::u16string lowerTag = lower_ascii(tag);
      i = end + 1;
      size_t nameEnd = 0;
      while (nameEnd < lowerTag.size() && !is_blank(lowerTag[nameEnd]) && lowerTag[nameEnd] != u'/') ++nameEnd;
      // A leading slash belongs to the name, so "/p" stays "/p" while "br/" gives "br".
      if (nameEnd == 0 && !lowerTag.empty() && lowerTag[0] == u'/') {
        nameEnd = 1;
        while (nameEnd < lowerTag.size() && !is_blank(lowerTag[nameEnd])) ++nameEnd;
      }
      const std::u16string name = lowerTag.substr(0, nameEnd);
      if (mode == Skip) {
        if (name == skipUntil) mode = Body;
        continue;
      }
      if (mode == Title) {
        if (name == u"/title") mode = Body;
        continue;
      }
      if (name == u"title") {
        mode = Title;
        page.title.clear();
      } else if (name == u"script" || name == u"style") {
        mode = Skip;
        skipUntil = u"/" + name;
      } else if (name == u"meta") {
        if (lower_ascii(attribute(tag, lowerTag, u"http-equiv")) == u"refresh") {
          const std::u16string content = attribute(tag, lowerTag, u"content");
          int seconds = 0;
          // Reads the leading digits, so "30;url=x" gives 30. The limit is tested before each
          // digit, which caps the value at 999999 and lets the later conversion to milliseconds
          // fit in a UINT.
          for (size_t k = 0; k < content.size() && content[k] >= u'0' && content[k] <= u'9' && seconds < 100000; ++k)
            seconds = seconds * 10 + (content[k] - u'0');
          page.refreshSeconds = seconds;
        }
      } else {
        static const char16_t* const blocks[] = {u"br", u"p", u"/p", u"div", u"/div", u"li", u"tr", u"/tr", u"h1", u"/h1",
                                                 u"h2", u"/h2", u"h3", u"/h3", u"h4", u"/h4", u"table", u"/table",
                                                 u"ul", u"/ul", u"ol", u"/ol", u"hr", u"/li", u"body", u"/body"};
        // Tags outside this list, such as "b", leave the current line running.
        for (const char16_t* b : blocks)
          if (name == b) {
            end_line();
            break;
          }
      }
      continue;
    }
    std::u16string piece;
    i += c == u'&' ? read_entity(text, i, piece) : (piece += c, 1);
    if (mode == Skip) continue;
    if (mode == Title) {
      for (char16_t p : piece) {
        if (is_blank(p)) {
          if (!page.title.empty() && page.title.back() != u' ') page.title += u' ';
        } else {
          page.title += p;
        }
      }
      continue;
    }
    for (char16_t p : piece) {
      if (is_blank(p)) {
        // Blanks at the start of a line are dropped, since there is no text yet to separate.
        blank = !line.empty();
      } else {
        if (blank) line += u' ';
        blank = false;
        line += p;
      }
    }
  }
  end_line();
  while (!page.title.empty() && page.title.back() == u' ') page.title.pop_back();
  return page;
}

CHtmlView::~CHtmlView() = default;

void CHtmlView::Navigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, LPVOID, DWORD) {
  m_location = url ? url : u"";
  Load();
}

void CHtmlView::Refresh() { Load(); }

void CHtmlView::Load() {
  // The old timer goes first, or a page without a refresh delay would keep being reloaded.
  if (m_refreshTimer && m_hWnd) KillTimer(m_refreshTimer);
  m_refreshTimer = 0;
  const std::u16string before = m_page.title;
  const bool titledBefore = m_titled;
  m_page = {};
  if (m_location.empty()) {
    m_titled = false;
    if (m_hWnd) Invalidate();
    return;
  }
  // A file that cannot be opened is no error here: the page stays without lines and takes its
  // location as title.
  std::ifstream in(ovw_host_path(location_path(m_location)), std::ios::binary);
  if (in) {
    std::string bytes;
    bytes.resize(ovmfc::kHtmlPageLimit);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    m_page = ovmfc::parse_html_page(bytes);
  }
  if (m_page.title.empty()) m_page.title = m_location;
  m_titled = true;
  if (m_page.refreshSeconds > 0 && m_hWnd) m_refreshTimer = SetTimer(kRefreshTimer, UINT(m_page.refreshSeconds) * 1000u, nullptr);
  if (m_hWnd) Invalidate();
  // A reload with an unchanged title stays silent; the first load after an empty location always
  // reports.
  if (!titledBefore || before != m_page.title) OnTitleChange(m_page.title.c_str());
  OnDocumentComplete(m_location.c_str());
}

void CHtmlView::OnTitleChange(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}

void CHtmlView::OnDraw(CDC* dc) {
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc->m_hDC, &metrics);
  // At least 1, so lines still move down if no metrics were obtained.
  const int height = std::max<int>(1, metrics.tmHeight);
  int y = 0;
  for (const auto& line : m_page.lines) {
    ::TextOutW(dc->m_hDC, 2, y, line.c_str(), int(line.size()));
    y += height;
  }
}

BOOL CHtmlView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_TIMER && wParam == kRefreshTimer) {
    Load();
    if (result) *result = 0;
    return TRUE;
  }
  return CView::OnWndMsg(message, wParam, lParam, result);
}

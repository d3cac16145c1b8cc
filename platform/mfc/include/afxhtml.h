#pragma once
// The HTML view: a view that shows one page of the web-browser control. Here it shows a local
// page (a path, or a "file:" location) as text: the page's visible text in lines, its title as the
// location's name. The page is read when the view navigates to it and again only when the page asks
// for it by its own refresh instruction (<meta http-equiv="refresh" content="seconds">), on the
// window layer's clock; every load whose title differs from the last tells OnTitleChange.
#include "afxmdi.h"

#include <string>
#include <vector>

namespace ovmfc {
// What a page shows: its title, its text in lines (tags dropped, blank runs made one blank, a new
// line at block elements and <br>, the head, scripts and styles left out, the common entities and
// numeric references read) and its refresh time in seconds (0 when it asks for none). Pages are read
// up to kHtmlPageLimit bytes, UTF-8 when they begin with its mark, else in the ANSI code page.
constexpr size_t kHtmlPageLimit = 4u << 20;
struct HtmlPage {
  std::u16string title;
  std::vector<std::u16string> lines;
  int refreshSeconds = 0;
};
HtmlPage parse_html_page(const std::string& bytes);
}  // namespace ovmfc

class CHtmlView : public CView {
  DECLARE_DYNAMIC(CHtmlView)
 public:
  ~CHtmlView() override;
  // Shows the page at the location; an empty location shows an empty page. A page that cannot be
  // read shows no text, with the location as its title.
  void Navigate2(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrame = nullptr, LPCWSTR headers = nullptr,
                 LPVOID postData = nullptr, DWORD postDataLength = 0);
  void Refresh();
  CString GetLocationURL() const { return CString(m_location.c_str()); }
  CString GetLocationName() const { return CString(m_page.title.c_str()); }
  const std::vector<std::u16string>& GetPageLines() const { return m_page.lines; }

  virtual void OnTitleChange(LPCWSTR text);
  virtual void OnDocumentComplete(LPCWSTR url);
  void OnDraw(CDC* dc) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Load();

  std::u16string m_location;
  ovmfc::HtmlPage m_page;
  bool m_titled = false;
  UINT_PTR m_refreshTimer = 0;
};

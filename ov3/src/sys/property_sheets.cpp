// Property sheets from the dialogs' page tables. Page titles that are keys are shown as their
// table texts for the life of the sheet; the callers' tables are never written.
#include <deque>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialogs/text_keys.h"
#include "ov3/sys_calls.h"
#include "sys/narrow.h"

namespace {

INT_PTR run_sheet(const _OV3_PROP_PAGE* pages, const std::vector<const WCHAR*>& titles, HWND parent,
                  const WCHAR* caption, int flags, int parameter, int start_page) {
  int count = static_cast<int>(titles.size());
  if (!pages || count <= 0) return -1;
  if (start_page > count - 1) start_page = count - 1;
  if (start_page < 0) start_page = 0;
  // On Windows 9x each title passes through its own 64-byte slot and the caption through 256 bytes.
  std::deque<OvTextArg> narrow_titles;  // never moves what it holds: each points into itself
  std::vector<PROPSHEETPAGEW> records(titles.size());
  for (int i = 0; i < count; ++i) {
    narrow_titles.emplace_back(titles[static_cast<size_t>(i)], 64);
    PROPSHEETPAGEW& r = records[static_cast<size_t>(i)];
    r = PROPSHEETPAGEW{};
    r.dwSize = sizeof r;
    r.dwFlags = PSP_USETITLE | PSP_HASHELP;
    r.hInstance = pages[i].module ? *pages[i].module : nullptr;
    r.pszTemplate = MAKEINTRESOURCEW(pages[i].template_id);
    r.pszTitle = narrow_titles.back().get();
    r.pfnDlgProc = pages[i].procedure;
    r.lParam = parameter;
  }
  OvTextArg narrow_caption(caption, 256);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // The pages are records, whatever flags the caller gave: read as page handles they would be
  // taken for something they are not.
  header.dwFlags = static_cast<DWORD>(flags) | PSH_PROPSHEETPAGE;
  header.hwndParent = parent;
  header.hInstance = ov_resource_module;
  header.pszCaption = narrow_caption.get();
  header.nPages = static_cast<UINT>(count);
  header.nStartPage = static_cast<UINT>(start_page);
  header.ppsp = records.data();
  return PropertySheetW(&header);
}

}  // namespace

OV3_API INT_PTR ov_PropertySheetStartPage(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                          int flags, int parameter, int start_page) {
  std::vector<const WCHAR*> titles;
  for (int i = 0; pages && i < count; ++i) titles.push_back(pages[i].title);
  return run_sheet(pages, titles, parent, caption, flags, parameter, start_page);
}

OV3_API INT_PTR ov_PropertySheet(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                 int flags, int parameter) {
  return ov_PropertySheetStartPage(pages, count, parent, caption, flags, parameter, 0);
}

OV3_API INT_PTR ov_PropertySheetExStartPage(const _OV3_PROP_PAGE* pages, int count, HWND parent,
                                            const WCHAR* caption, int flags, int parameter,
                                            _OV3_STRING_TABLE table, int start_page) {
  if (count > OV3_MAX_SHEET_PAGES) count = OV3_MAX_SHEET_PAGES;
  std::vector<std::u16string> texts;
  for (int i = 0; pages && i < count; ++i) texts.push_back(ov_keyed_text(table, pages[i].title));
  std::vector<const WCHAR*> titles;
  for (int i = 0; pages && i < count; ++i)
    titles.push_back(pages[i].title ? texts[static_cast<size_t>(i)].c_str() : nullptr);
  return run_sheet(pages, titles, parent, caption, flags, parameter, start_page);
}

OV3_API INT_PTR ov_PropertySheetEx(const _OV3_PROP_PAGE* pages, int count, HWND parent, const WCHAR* caption,
                                   int flags, int parameter, _OV3_STRING_TABLE table) {
  return ov_PropertySheetExStartPage(pages, count, parent, caption, flags, parameter, table, 0);
}

// Adding pages to and removing them from a sheet that is open.
#include <string>
#include <vector>

#include "dialogs/text_keys.h"
#include "ov3/dialogs.h"
#include "sys/narrow.h"

namespace {

// Creates each page, stores its handle and adds it to the open sheet, in array order. The titles
// come separately, so callers can pass either the pages' own or looked-up texts.
int add_pages(const _OV3_SHEET_PAGE* pages, int count, HWND sheet, HPROPSHEETPAGE* pages_out,
              const WCHAR* const* titles) {
  for (int i = 0; i < count; ++i) {
    OvTextArg title(titles[i], 63);
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.dwFlags = PSP_USETITLE | PSP_HASHELP;
    record.hInstance = pages[i].module ? *pages[i].module : nullptr;
    record.pszTemplate = MAKEINTRESOURCEW(pages[i].template_id);
    record.pszTitle = title.get();
    record.pfnDlgProc = pages[i].procedure;
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&record);
    // A caller that will not remove the pages later may pass no array for the handles.
    if (pages_out) pages_out[i] = page;
    SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page));
  }
  return count;
}

}  // namespace

OV3_API int ov_add_prop_sheet_pages(const _OV3_SHEET_PAGE* pages, int count, HWND sheet, HPROPSHEETPAGE* pages_out) {
  if (!pages || count <= 0) return 0;
  std::vector<const WCHAR*> titles;
  for (int i = 0; i < count; ++i) titles.push_back(pages[i].title);
  return add_pages(pages, count, sheet, pages_out, titles.data());
}

OV3_API int ov_add_prop_sheet_pages_ex(const _OV3_SHEET_PAGE* pages, int count, HWND sheet,
                                       HPROPSHEETPAGE* pages_out, _OV3_STRING_TABLE table) {
  if (!pages || count <= 0) return 0;
  // The limit also bounds what is written to pages_out, and the return value is the limited count.
  if (count > OV3_MAX_SHEET_PAGES) count = OV3_MAX_SHEET_PAGES;
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(ov_keyed_text(table, pages[i].title));
  // Pointers are taken only once texts is complete, because a growing vector moves its strings and
  // would leave earlier pointers dangling.
  std::vector<const WCHAR*> titles;
  for (int i = 0; i < count; ++i) titles.push_back(pages[i].title ? texts[static_cast<size_t>(i)].c_str() : nullptr);
  return add_pages(pages, count, sheet, pages_out, titles.data());
}

OV3_API int ov_delete_prop_sheet_pages(HWND sheet, int count, HPROPSHEETPAGE* pages) {
  for (int i = 0; pages && i < count; ++i) {
    SendMessageW(sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(pages[i]));
    // The handle no longer stands for a page of the sheet, so the caller's slot is emptied.
    pages[i] = nullptr;
  }
  return 1;
}

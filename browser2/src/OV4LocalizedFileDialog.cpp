// The content-library file dialog: the user's answer becomes the item list of the namespace.
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4.h>
#include <browser2/PidlMgr.h>

#include <win32/user_script.h>

#include <string>
#include <vector>

// Turns a file answer supplied by the script layer into an item id list, without showing a window.
// DoModal splits the answer at its backslashes, makes one item for each part below a root item and
// joins them step by step. Only a complete list replaces m_pidl, which the destructor deletes; on
// a failure the dialog returns IDCANCEL and the earlier list stays.
COV4LocalizedFileDialog::COV4LocalizedFileDialog(BOOL, int contentType, const WCHAR*, CWnd*, const WCHAR*)
    : m_contentType(contentType) {}

COV4LocalizedFileDialog::~COV4LocalizedFileDialog() { CPidlMgr().Delete(m_pidl); }

INT_PTR COV4LocalizedFileDialog::DoModal() {
  OV4_TRACE();
  std::u16string answer;
  bool cancel = true;
  if (!ovw::script_take_file_answer(answer, cancel) || cancel) return IDCANCEL;
  std::vector<std::u16string> parts;
  for (size_t start = 0;;) {
    const size_t end = answer.find(u'\\', start);
    const std::u16string part = answer.substr(start, end == std::u16string::npos ? end : end - start);
    // Empty parts are dropped, so \Lib\\Item gives just Lib and Item.
    if (!part.empty()) parts.push_back(part);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  if (parts.empty()) return IDCANCEL;
  // The content type's root folder, the library, its folders and the chosen item.
  CPidlMgr pidls;
  const WIN32_FIND_DATAW find{};
  const auto type = tagMYLIBRARYTYPE(m_contentType);
  LPITEMIDLIST list = pidls.createItem(nullptr, u"Root", PT_ROOT, find, type, OT_ROOTFOLDER);
  for (size_t i = 0; list && i < parts.size(); ++i) {
    // A lone part is both first and last, and last wins: it becomes a leaf, not a library.
    const bool last = i + 1 == parts.size();
    LPITEMIDLIST item = pidls.createItem(nullptr, parts[i].c_str(), last ? PT_FILE : PT_FOLDER, find, type,
                                         last ? OT_LEAF : i == 0 ? OT_LIBRARY : OT_FOLDER);
    // Both inputs are deleted after each join, and a failed step leaves the list null, which ends
    // the loop.
    LPITEMIDLIST joined = item ? pidls.Concatenate(list, item) : nullptr;
    pidls.Delete(item);
    pidls.Delete(list);
    list = joined;
  }
  if (!list) return IDCANCEL;
  pidls.Delete(m_pidl);
  m_pidl = list;
  return IDOK;
}

// The extended combo box: the window layer's combo box with an image list and, beside each entry,
// its images and indentation. Texts, data, selection and the drop-down are the combo box's own.
#include <map>
#include <mutex>
#include <vector>

#include "user_internal.h"
#include "win32/combo_box_ex.h"

namespace {

// Extends the system combo box with an image list and per-entry images and indentation, by
// forwarding messages to its window procedure and keeping the extra data in a global map keyed by
// window. The look list of a window runs parallel to the combo box's entries, so the handlers that
// insert, delete or clear entries change both. Item messages join the two: text, data and
// selection come from the combo box, looks from the list. The lock is not recursive and is not
// held during calls into the combo box, which may send messages back here.
struct EntryLook {
  int image = 0;
  int selectedImage = 0;
  int overlay = 0;
  int indent = 0;
};

struct ComboExState {
  HIMAGELIST images = nullptr;
  std::vector<EntryLook> entries;  // in the order of the combo box's entries
};

std::mutex g_lock;
std::map<HWND, ComboExState> g_states;

WNDPROC combo_proc() {
  // Looked up once, on first use, and a null result is kept as well, so the combo box class must
  // be registered before this control gets its first message.
  static WNDPROC proc = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(nullptr, WC_COMBOBOXW, &wc) ? wc.lpfnWndProc : nullptr;
  }();
  return proc;
}

LRESULT base(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = combo_proc();
  return proc ? CallWindowProcW(proc, h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

void apply_look(EntryLook& look, const COMBOBOXEXITEMW& item) {
  // Fields the mask does not name keep their present value, which for a new entry is zero.
  if (item.mask & CBEIF_IMAGE) look.image = item.iImage;
  if (item.mask & CBEIF_SELECTEDIMAGE) look.selectedImage = item.iSelectedImage;
  if (item.mask & CBEIF_OVERLAY) look.overlay = item.iOverlay;
  if (item.mask & CBEIF_INDENT) look.indent = item.iIndent;
}

LRESULT CALLBACK combo_ex_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case CBEM_SETIMAGELIST: {
      std::lock_guard<std::mutex> hold(g_lock);
      HIMAGELIST old = g_states[h].images;
      // The previous list goes back to the caller; neither list is destroyed here.
      g_states[h].images = reinterpret_cast<HIMAGELIST>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST: {
      std::lock_guard<std::mutex> hold(g_lock);
      auto it = g_states.find(h);
      return it == g_states.end() ? 0 : reinterpret_cast<LRESULT>(it->second.images);
    }
    case CBEM_INSERTITEMW: {
      auto* item = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
      if (!item) return -1;
      const LPCWSTR text = (item->mask & CBEIF_TEXT) && item->pszText ? item->pszText : u"";
      // An iItem of -1 appends. Later steps use the index the combo box returns, not the one asked
      // for, so data and look land on the entry really made.
      const int at = int(base(h, CB_INSERTSTRING, WPARAM(item->iItem), reinterpret_cast<LPARAM>(text)));
      if (at < 0) return -1;
      if (item->mask & CBEIF_LPARAM) base(h, CB_SETITEMDATA, WPARAM(at), item->lParam);
      EntryLook look;
      apply_look(look, *item);
      std::lock_guard<std::mutex> hold(g_lock);
      auto& entries = g_states[h].entries;
      // The bound keeps the iterator valid should the list be shorter than the combo box's
      // entries.
      entries.insert(entries.begin() + std::min<size_t>(size_t(at), entries.size()), look);
      return at;
    }
    case CBEM_GETITEMW: {
      auto* item = reinterpret_cast<COMBOBOXEXITEMW*>(lp);
      if (!item) return FALSE;
      const int count = int(base(h, CB_GETCOUNT, 0, 0));
      // -1 names the selection field, which shows the selected entry.
      const int at = item->iItem == -1 ? int(base(h, CB_GETCURSEL, 0, 0)) : int(item->iItem);
      // With nothing selected, CB_GETCURSEL gives -1, so a request for the selection field also
      // ends here.
      if (at < 0 || at >= count) return FALSE;
      if ((item->mask & CBEIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const int len = int(base(h, CB_GETLBTEXTLEN, WPARAM(at), 0));
        std::u16string text(size_t(len < 0 ? 0 : len) + 1, u'\0');
        base(h, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text.data()));
        // One unit is kept for the terminator: "Hello" with cchTextMax 4 gives "Hel". A failed
        // length query counts as an empty text.
        const size_t n = std::min<size_t>(size_t(len < 0 ? 0 : len), size_t(item->cchTextMax) - 1);
        std::copy_n(text.data(), n, item->pszText);
        item->pszText[n] = u'\0';
      }
      if (item->mask & CBEIF_LPARAM) item->lParam = LPARAM(base(h, CB_GETITEMDATA, WPARAM(at), 0));
      std::lock_guard<std::mutex> hold(g_lock);
      const auto& entries = g_states[h].entries;
      // An entry without a stored look reports zeros.
      const EntryLook look = size_t(at) < entries.size() ? entries[size_t(at)] : EntryLook{};
      if (item->mask & CBEIF_IMAGE) item->iImage = look.image;
      if (item->mask & CBEIF_SELECTEDIMAGE) item->iSelectedImage = look.selectedImage;
      if (item->mask & CBEIF_OVERLAY) item->iOverlay = look.overlay;
      if (item->mask & CBEIF_INDENT) item->iIndent = look.indent;
      return TRUE;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      // A sorted combo box chooses the place itself, so the blank look goes in at the returned
      // index to keep later looks beside their own entries.
      const LRESULT at = base(h, msg, wp, lp);
      if (at >= 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        auto& entries = g_states[h].entries;
        entries.insert(entries.begin() + std::min<size_t>(size_t(at), entries.size()), EntryLook{});
      }
      return at;
    }
    case CB_DELETESTRING: {
      const LRESULT left = base(h, msg, wp, lp);
      // The result is the number of entries left, negative on failure; in that case the looks stay
      // as they are.
      if (left >= 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        auto& entries = g_states[h].entries;
        if (wp < entries.size()) entries.erase(entries.begin() + std::ptrdiff_t(wp));
      }
      return left;
    }
    case CB_RESETCONTENT: {
      {
        std::lock_guard<std::mutex> hold(g_lock);
        g_states[h].entries.clear();
      }
      return base(h, msg, wp, lp);
    }
    case WM_NCDESTROY: {
      {
        std::lock_guard<std::mutex> hold(g_lock);
        // Window handles can be used again, so the state must go with the window or a later one
        // could inherit its images.
        g_states.erase(h);
      }
      return base(h, msg, wp, lp);
    }
    default: return base(h, msg, wp, lp);
  }
}

}  // namespace

namespace ovw::user {

void register_combo_box_ex() {
  register_system_class(WC_COMBOBOXEXW, combo_ex_proc, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW, 0,
                        LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace ovw::user

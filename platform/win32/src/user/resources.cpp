// Resources of the project's resource modules: lookup through the module's entry point, string
// tables, raw data and bitmaps.
#include "user_internal.h"

#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/resource_types.h"
#include "win32/resources.h"
#include "win32/text.h"

#include <cstring>
#include <map>
#include <tuple>

using namespace ovw;

namespace ovw::res {

// Serves resources from a table that each module returns through an exported entry point; a null
// module means the running program. FindResourceW turns an entry into the platform's byte layout
// once and caches it behind a handle, which LoadResource, LockResource and SizeofResource then
// work on. LoadStringW, LoadBitmapW and find_dialog skip that step and read the table directly.
// The narrow version calls at the end only widen their names and forward.
const Module* module_resources(HINSTANCE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  FARPROC f = GetProcAddress(module, OV_RESOURCE_ENTRY);
  if (!f) return nullptr;
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(f))();
}

// Dialogs are found by number only; a name given as text yields null. The result points into the
// module's own table.
const Dialog* find_dialog(HINSTANCE module, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const Module* m = module_resources(module);
  if (!m) return nullptr;
  UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  for (auto& d : m->dialogs)
    if (d.id == id) return &d;
  return nullptr;
}

}  // namespace ovw::res

namespace {

// A found resource: its bytes in the platform's layout, kept for the life of the process so that
// the pointers LockResource gives stay valid.
struct ResObj : Object {
  ResObj() : Object(ObjKind::Other) {}
  std::vector<uint8_t> bytes;
};

// The key is module, type and id as the caller passed them, and the mutex guards the map.
struct ResCache {
  std::mutex mu;
  std::map<std::tuple<uintptr_t, UINT, UINT>, uintptr_t> handles;
};
ResCache& cache() {
  // Made on first use and never deleted, so lookups still work while static objects are being
  // destroyed at exit.
  static auto* c = new ResCache;
  return *c;
}

// A string resource is a block of 16 strings, each a length word followed by that many UTF-16
// units without a terminator. Block n starts at id (n - 1) * 16, so block 3 holds 32 to 47.
std::vector<uint8_t> string_block(const res::Module& m, UINT block) {
  std::vector<uint8_t> out;
  bool any = false;
  for (UINT i = 0; i < 16; ++i) {
    auto it = m.strings.find((block - 1) * 16 + i);
    WORD len = it == m.strings.end() ? 0 : WORD(std::min<size_t>(it->second.size(), 0xFFFF));
    any = any || it != m.strings.end();
    out.push_back(uint8_t(len & 0xFF));
    out.push_back(uint8_t(len >> 8));
    for (WORD k = 0; k < len; ++k) {
      char16_t c = it->second[k];
      out.push_back(uint8_t(c & 0xFF));
      out.push_back(uint8_t(c >> 8));
    }
  }
  // Sixteen missing strings would still have written 32 zero bytes; an empty result lets
  // FindResourceW tell that the block does not exist.
  if (!any) out.clear();
  return out;
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

// A bitmap resource is a packed DIB: the info header and 32-bit rows, bottom row first.
std::vector<uint8_t> bitmap_dib(const res::Bitmap& b) {
  std::vector<uint8_t> v;
  // The size of a BITMAPINFOHEADER, whose fields follow in order. A bitmap of 2 by 3 gives 24
  // bytes of pixels and 64 in all.
  put32(v, 40);
  put32(v, uint32_t(b.width));
  put32(v, uint32_t(b.height));
  put16(v, 1);
  put16(v, 32);
  put32(v, 0);
  put32(v, uint32_t(b.width * b.height * 4));
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  // A positive height in the header means bottom-up rows, while the source keeps its top row
  // first.
  for (int y = b.height - 1; y >= 0; --y)
    for (int x = 0; x < b.width; ++x) {
      size_t i = size_t(y) * size_t(b.width) + size_t(x);
      // Pixels missing from a short source become 0, so the data always matches the size in the
      // header.
      put32(v, i < b.pixels.size() ? b.pixels[i] : 0);
    }
  return v;
}

// A dialog template in the platform's DLGTEMPLATE layout, for callers that read its header.
std::vector<uint8_t> dialog_template(const res::Dialog& d) {
  std::vector<uint8_t> v;
  auto put16 = [&](uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  auto put32v = [&](uint32_t x) {
    put16(x & 0xFFFF);
    put16(x >> 16);
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) put16(c);
    put16(0);
  };
  auto align = [&] {
    while (v.size() % 4) v.push_back(0);
  };
  // The style bit and the font fields written below have to agree: a reader uses DS_SETFONT to
  // decide whether a point size and font name follow the caption.
  put32v(d.style | (d.font.empty() ? 0u : DWORD(DS_SETFONT)));
  put32v(d.exStyle);
  put16(uint32_t(d.controls.size()));
  for (short s : {d.x, d.y, d.cx, d.cy}) put16(uint16_t(s));
  if (d.menu) {
    // 0xFFFF announces a menu given by number; a single 0 stands for no menu.
    put16(0xFFFF);
    put16(d.menu);
  } else {
    put16(0);
  }
  text(d.cls);
  text(d.caption);
  if (!d.font.empty()) {
    put16(d.pointSize);
    text(d.font);
  }
  for (const auto& c : d.controls) {
    // Each control record must start on a 4-byte boundary, and the texts before it can end
    // anywhere.
    align();
    put32v(c.style | WS_CHILD);
    put32v(c.exStyle);
    for (short s : {c.x, c.y, c.cx, c.cy}) put16(uint16_t(s));
    put16(uint16_t(c.id));
    text(c.cls);
    text(c.text);
    // Zero bytes of creation data end the record.
    put16(0);
  }
  return v;
}

}  // namespace

bool ovw_user_module_has_resource(HINSTANCE instance, LPCWSTR type, LPCWSTR name);
bool ovw_user_module_has_resource(HINSTANCE instance, LPCWSTR type, LPCWSTR name) {
  const res::Module* m = res::module_resources(instance);
  if (!m || !IS_INTRESOURCE(name)) return false;
  UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  // Any type other than RT_CURSOR is looked up among the icons.
  const auto& list = type == RT_CURSOR ? m->cursors : m->icons;
  for (auto& i : list)
    if (i.id == id) return true;
  return false;
}

HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  if (!IS_INTRESOURCE(name) || !type) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const res::Module* m = res::module_resources(module);
  if (!m) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  // A type by name is the number of its name.
  const UINT t = IS_INTRESOURCE(type) ? UINT(reinterpret_cast<uintptr_t>(type)) : res::named_type(type);
  ResCache& c = cache();
  // Held through the whole lookup, so two threads asking for the same resource end up with one
  // handle.
  std::lock_guard<std::mutex> g(c.mu);
  auto key = std::make_tuple(reinterpret_cast<uintptr_t>(module), t, id);
  auto it = c.handles.find(key);
  if (it != c.handles.end()) return handle_of<HRSRC>(it->second);
  auto obj = std::make_shared<ResObj>();
  bool found = false;
  if (type == RT_STRING) {
    // For strings the id is the block number, not the id of a single string.
    obj->bytes = string_block(*m, id);
    found = !obj->bytes.empty();
  } else if (type == RT_BITMAP) {
    for (auto& b : m->bitmaps)
      if (b.id == id) {
        obj->bytes = bitmap_dib(b);
        found = true;
      }
  } else {
    for (auto& d : m->data)
      if (d.type == t && d.id == id) {
        obj->bytes = d.bytes;
        found = true;
      }
    // A dialog given as a template record reads as the template the platform's loader would see.
    if (!found && type == RT_DIALOG)
      for (auto& d : m->dialogs)
        if (d.id == id) {
          obj->bytes = dialog_template(d);
          found = true;
        }
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Only found resources are cached; a failed lookup searches again next time.
  uintptr_t h = handle_insert(obj);
  c.handles[key] = h;
  return handle_of<HRSRC>(h);
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res) {
  if (!handle_get<ResObj>(res, ObjKind::Other)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The loaded resource is the same handle under another type, so nothing is copied.
  return reinterpret_cast<HGLOBAL>(res);
}

LPVOID LockResource(HGLOBAL data) {
  auto r = handle_get<ResObj>(data, ObjKind::Other);
  // The pointer stays good after r is released, because the handle still owns the object.
  return r ? r->bytes.data() : nullptr;
}

DWORD SizeofResource(HINSTANCE, HRSRC res) {
  auto r = handle_get<ResObj>(res, ObjKind::Other);
  return r ? DWORD(r->bytes.size()) : 0;
}

// FALSE is how this call reports success in Win32. Nothing is released, since later lookups return
// the same cached handle.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buf, int maxCount) {
  if (!buf) return 0;
  const res::Module* m = res::module_resources(module);
  // Without a module the iterator is only a placeholder; the test below checks m first and never
  // compares it.
  auto it = m ? m->strings.find(id) : decltype(m->strings.end()){};
  if (!m || it == m->strings.end()) {
    if (maxCount > 0) buf[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (maxCount == 0) {
    // The caller gets a read-only pointer to the string itself.
    const WCHAR* p = it->second.c_str();
    // In this mode buf is the address of the caller's pointer variable, so the pointer's bytes are
    // written there and not text.
    memcpy(buf, &p, sizeof p);
    return int(it->second.size());
  }
  if (maxCount < 0) return 0;
  // Copies at most maxCount - 1 characters and terminates them: "Printer" with 5 gives "Prin", and
  // 4 is returned.
  lstrcpynW(buf, it->second.c_str(), maxCount);
  return lstrlenW(buf);
}

const res::Bitmap* res::find_bitmap(HINSTANCE module, LPCWSTR name) {
  const res::Module* m = res::module_resources(module);
  if (!m || !name) return nullptr;
  // A bitmap that has a name is found by that name only, ignoring case; a numeric lookup considers
  // just the unnamed ones.
  for (auto& b : m->bitmaps) {
    if (IS_INTRESOURCE(name) ? b.name.empty() && b.id == UINT(reinterpret_cast<uintptr_t>(name))
                             : !b.name.empty() && lstrcmpiW(b.name.c_str(), name) == 0)
      return &b;
  }
  return nullptr;
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  const res::Bitmap* b = res::find_bitmap(module, name);
  if (!b) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<uint32_t> px(b->pixels);
  // CreateBitmap reads width * height pixels, so a short source is padded with zeros first.
  px.resize(size_t(b->width) * size_t(b->height), 0);
  return CreateBitmap(b->width, b->height, 1, 32, px.data());
}

// The narrow forms of the version calls: the names are widened and the wide calls answer.
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  // A null name cannot be widened, so it is passed on and the wide call decides the answer.
  if (!file) return GetFileVersionInfoSizeW(nullptr, handle);
  return GetFileVersionInfoSizeW(ansi_to_utf16(file).c_str(), handle);
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data) {
  if (!file) return GetFileVersionInfoW(nullptr, handle, size, data);
  return GetFileVersionInfoW(ansi_to_utf16(file).c_str(), handle, size, data);
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* size) {
  if (!subBlock) return FALSE;
  return VerQueryValueW(block, ansi_to_utf16(subBlock).c_str(), buffer, size);
}

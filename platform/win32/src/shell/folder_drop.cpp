// A file-system folder's side of a drop: the files of a CF_HDROP block are moved into the folder,
// or copied with the Control key (links are not made here: Control with Shift is refused). A
// drag with no files, or whose allowed effects leave nothing the keys ask for, shows no effect.
#include "folder_drop.h"

#include "win32/com_object.h"
#include "win32/files.h"
#include "win32/heap.h"
#include "win32/text.h"
#include "win32/user.h"

#include <cstring>
#include <vector>

namespace {

// The wide file names of the data's CF_HDROP block; empty when there is none or it is malformed.
std::vector<std::u16string> dropped_files(IDataObject* data) {
  std::vector<std::u16string> files;
  if (!data) return files;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return files;
  const SIZE_T size = GlobalSize(medium.hGlobal);
  const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  DROPFILES head{};
  if (block && size >= sizeof head) {
    std::memcpy(&head, block, sizeof head);
    if (head.fWide && head.pFiles >= sizeof head && head.pFiles < size) {
      std::u16string name;
      for (SIZE_T at = head.pFiles; at + sizeof(WCHAR) <= size; at += sizeof(WCHAR)) {
        WCHAR c;
        std::memcpy(&c, block + at, sizeof c);
        if (c) {
          name += c;
        } else if (name.empty()) {
          break;
        } else {
          files.push_back(std::move(name));
          name.clear();
        }
      }
    }
  }
  if (block) GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return files;
}

class FolderDropTarget final : public ovw::ComObject<IDropTarget> {
 public:
  explicit FolderDropTarget(std::u16string path) : m_path(std::move(path)) {
    if (m_path.back() != u'\\') m_path += u'\\';
  }

  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    m_hasFiles = !dropped_files(data).empty();
    *effect = chosen(keys, *effect);
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = chosen(keys, *effect);
    return S_OK;
  }
  HRESULT DragLeave() override {
    m_hasFiles = false;
    return S_OK;
  }
  // Every file is tried; E_FAIL when one could not be moved or copied (the others are done).
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    const std::vector<std::u16string> files = dropped_files(data);
    m_hasFiles = !files.empty();
    *effect = chosen(keys, *effect);
    m_hasFiles = false;
    if (*effect == DROPEFFECT_NONE) return S_OK;
    bool all = true;
    for (const std::u16string& file : files) {
      const size_t slash = file.find_last_of(u'\\');
      const std::u16string target = m_path + (slash == std::u16string::npos ? file : file.substr(slash + 1));
      if (u16icmp(target.c_str(), file.c_str()) == 0) continue;  // already here
      const BOOL done = *effect == DROPEFFECT_COPY ? CopyFileW(file.c_str(), target.c_str(), TRUE)
                                                   : MoveFileW(file.c_str(), target.c_str());
      all = all && done;
    }
    return all ? S_OK : E_FAIL;
  }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDropTarget ? static_cast<IDropTarget*>(this) : nullptr; }

  DWORD chosen(DWORD keys, DWORD allowed) const {
    if (!m_hasFiles || ((keys & MK_CONTROL) && (keys & MK_SHIFT))) return DROPEFFECT_NONE;
    const DWORD wanted = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return (allowed & wanted) ? wanted : DROPEFFECT_NONE;
  }

  std::u16string m_path;
  bool m_hasFiles = false;
};

}  // namespace

namespace ovw {
IDropTarget* make_folder_drop_target(const std::u16string& path) { return new FolderDropTarget(path); }
}  // namespace ovw

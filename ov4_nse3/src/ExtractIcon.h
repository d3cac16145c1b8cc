#pragma once
// Icons of the namespace's items: a position in the installation's resource file chosen by the
// item's object and content type, which the shell loads itself.
#include "PidlMgr.h"

#include <win32/com_object.h>
#include <win32/oleauto.h>
#include <win32/shell_extract.h>
#include <windows.h>

extern const IID IID_IMyExtractIcon;

// The icon object's own dispatch interface; it adds no members.
struct IMyExtractIcon : IDispatch {
 protected:
  ~IMyExtractIcon() = default;
};

// The private flag: asks for the index of the item's kind in the extension's own icon row.
constexpr UINT kNsePrivateIconFlag = 0x1000;

// The position in the resource file of an item of that object and content type.
int NseIconIndex(MYOBJECTTYPE objectType, MYLIBRARYTYPE contentType);
// The position asked for with the private flag.
int NsePrivateIconIndex(MYLIBRARYTYPE contentType);

class CMyExtractIcon final : public ovw::ComObject<IExtractIconA, IMyExtractIcon> {
 public:
  CMyExtractIcon() = default;
  // Keeps a copy of the item's relative list (null: no item).
  void Init(LPCITEMIDLIST item);

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* outFlags) override;
  HRESULT Extract(LPCSTR file, UINT index, HICON* large, HICON* small, UINT sizes) override;

 private:
  ~CMyExtractIcon() override;
  void* interface_of(REFIID iid) override;

  CPidlMgr m_pidls;
  LPITEMIDLIST m_item = nullptr;
};

// The icon of an absolute list below the junction, as the shell would show it; null when the
// folder cannot be bound or gives no icon location. The caller destroys the icon.
HICON GetIconFromPidl(LPCITEMIDLIST list);

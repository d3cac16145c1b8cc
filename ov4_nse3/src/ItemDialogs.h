#pragma once
// The namespace's small questions and its info tip: whether an entry replaces an existing one,
// which kind a new plant is, and the tip Explorer shows for an item.
#include "PidlMgr.h"

#include <afxwin.h>
#include <win32/com_object.h>
#include <win32/shell_query_info.h>

#include <string>

// Replace an existing entry? Shows the target's name and the dates of both entries beside their
// icons. IDOK: replace.
class COV4NSEContentReplaceDlg : public CDialog {
 public:
  explicit COV4NSEContentReplaceDlg(CWnd* parent);
  ~COV4NSEContentReplaceDlg() override;

  // Copies of the lists (from the namespace's first level); both are set before the dialog opens.
  void SetSourceItem(LPCITEMIDLIST list);
  void SetTargetItem(LPCITEMIDLIST list);
  BOOL OnInitDialog() override;

 private:
  CPidlMgr m_pidls;
  LPITEMIDLIST m_source = nullptr;
  LPITEMIDLIST m_target = nullptr;
  HICON m_icons[3] = {};  // shown by the dialog: released with it
};

// The kind of a new plant: tree, groundcover or creeper.
class COV4PlantTypeDlg : public CDialog {
 public:
  explicit COV4PlantTypeDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // The plant kind of the button chosen: 0 tree, 2 groundcover, 1 creeper.
  int GetPlantType() const;

  int m_selected = 0;  // the button chosen, counted from the group's first
};

// The questions as the library control asks them.
BOOL NseAskReplace(HWND parent, LPCITEMIDLIST source, LPCITEMIDLIST target);
int NseAskPlantType(HWND parent);

// The info tip of an item: its name, a line break and its Type column text.
class COV4QueryInfo final : public ovw::ComObject<IQueryInfo> {
 public:
  COV4QueryInfo() = default;
  int Init(LPCITEMIDLIST item);
  HRESULT GetInfoTip(DWORD flags, LPWSTR* tip) override;
  HRESULT GetInfoFlags(DWORD* flags) override;

  // The tip's longest length: longer tips are cut before the piece that would pass it.
  static constexpr size_t kMaxTip = 1023;

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IQueryInfo ? static_cast<IQueryInfo*>(this) : nullptr; }
  void append(const std::u16string& piece);
  std::u16string m_tip;
  bool m_full = false;
};

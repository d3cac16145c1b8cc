#pragma once
// The render manager's panorama section: the current drawing's panorama networks by name, with
// buttons to add a network, delete, edit and render the selected one. The list follows drawing
// changes on the next lazy tick; the selection is kept by name.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>

#include <dbmain.h>

#define OV4_PANORAMA_SECTION_TEMPLATE 12080

class COV4PanoramaControl : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kAdd = 2120, kDelete = 2121, kEdit = 2123, kRender = 2124, kList = 8243 };

  explicit COV4PanoramaControl(CWnd* parent);
  ~COV4PanoramaControl() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void OnPreInitResizing() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void ArrangeControls(BOOL record) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentWillBeDestroyed(AcApDocument*) override {}
  void OnDocumentActivated(AcApDocument*) override {}
  void OnDocumentDeactivated(AcApDocument*) override {}
  void OnDocumentBecameCurrent(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument*) override {}
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnLazyTimer() override;

  void Refresh() { EnableDisableControls(); }
  // Rebuilds the list from the current drawing, keeping the selected name; nothing without a
  // current drawing and its document.
  void AddNetworksToList();
  // The selected network's entity; null without a selection or a network of that name.
  AcDbObjectId GetSelectedPanorama();
  void SetDirtyFlag(BOOL dirty) { m_bDirty = dirty; }
  BOOL DirtyFlag() const { return m_bDirty; }

  void OnBnClickedButtonAddNetwork();
  void OnBnClickedButtonDeleteNetwork();
  void OnBnClickedButtonEditNetwork();
  void OnBnClickedButtonRenderNetwork();
  void OnLbnSelchangeListNetworks() { EnableDisableControls(); }
  void OnLbnDblclkListNetworks() { OnBnClickedButtonEditNetwork(); }

 protected:
  void OnSize(UINT type, int cx, int cy) { COV4RaytraceManagerSection::OnSize(type, cx, cy); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  BOOL OnHelpInfo(HELPINFO* info);

 private:
  COV4BitmapButton m_add, m_delete, m_edit, m_render;
  CListBox m_list;
  BOOL m_bDirty = FALSE;
};

// True when a network's name may be handed to the rendering command: not empty and without a
// control character.
BOOL OV4IsRenderablePanoramaName(const WCHAR* name);

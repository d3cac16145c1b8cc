#pragma once
// The environments of one drawing (manager kind 2). A drawing keeps any number of named
// environments in its dictionary "OV4ENVIRONMENTSTORAGEDICT"; one is flagged current, and that one
// is what the drawing's render document carries and every rendering uses. A camera names an
// environment by its code and makes it current for the length of one rendering; the one current
// before comes back when the rendering stops.
//
// Dictionary and storage work is done on the host's current document; the manager's own document
// is the one whose render document is updated and for which notifications are raised. Callers use
// the manager of the current document (COV4::GetEnvironmentManager).
//
// Its panel shows the environments as a tree: the root, one node per environment (bold and open
// when current) and under each its eight parts (faded while off). From it environments are made
// blank, from the templates of the common application data folder or from a file, copied,
// renamed, deleted and made current; parts are switched and edited in the core's dialogs.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Docker.h>

#include "dbmain.h"

class AcApDocument;
class COv4AcDoc;
class COV4EnvironmentExtensions;

#define OV4_ENVIRONMENT_MANAGER_TEMPLATE 2520

// The drawing's current environment stored again from the drawing's own renderer document, its
// stored HDR settings kept; environment-settings-changed follows. FALSE, nothing stored or
// broadcast, without lock, current environment or a stored environment that applies.
BOOL OV4StoreCurrentEnvironment(AcApDocument* doc);

// What a tree item stands for: an environment (part 0) or one of its parts (1 to 8). The root
// has none.
struct EnvironmentTreeData {
  AcDbObjectId id;
  int part = 0;
};

class COV4EnvironmentManager : public COV4Docker {
  DECLARE_MESSAGE_MAP()
 public:
  // Without window: the docker manager creates it when the drawing's tab is first shown.
  explicit COV4EnvironmentManager(AcApDocument* doc, CWnd* parent = nullptr);
  ~COV4EnvironmentManager() override;
  // The factory of kind 2, registered with the docker manager.
  static COV4Docker* Make(AcApDocument* doc);
  static void RegisterManagerKind();

  BOOL IsDocumentIndependent() override { return FALSE; }
  AcApDocument* GetAcadDocument() const { return m_pDoc; }

  // The panel's controls.
  enum ControlId {
    kNew = 2280, kCopy = 2300, kDelete = 2291, kRename = 115, kSetCurrent = 2310, kLoad = 8093, kSave = 8094,
    kProperties = 2331, kTree = 2321
  };
  // Made from the localized resource library's template unless a module was given.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL DestroyWindow() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void OnDocumentChange(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;

  // ---- The tree ----
  void UpdateEnvironmentTree();
  // The environments' nodes and their parts' states from the stored environments (also called by
  // the editor reactor after it wrote the drawing's environment back).
  void UpdateAllTreeNodes();
  void ExpandCurrentEnvironment();
  HTREEITEM GetRootItem() const { return m_root; }
  HTREEITEM GetSelectedItem() const { return m_selected; }
  // The item's data (null for the root or none).
  EnvironmentTreeData* ItemData(HTREEITEM item) const;

  // ---- What the commands call back ----
  // A new environment from a file (path null: the reader asks for it) or blank: TRUE when made.
  BOOL InternalOnEnvmanNew(BOOL fromFile, const WCHAR* path);
  BOOL LoadEnvironmentFromFile() { return InternalOnEnvmanNew(TRUE, nullptr); }
  // The selected item's environment written to a file the writer asks for: 1, 0 without one.
  int SaveSelectedEnvironmentToFile();
  // A New-menu command: the template of that menu item made an environment (1), 0 for none.
  int LoadTemplateEnvironment(UINT command);
  // Opens the part's dialog on the stored environment: 1 when the part was edited.
  int ShowProperties(EnvironmentTreeData* data);
  // Switches a part on or off (toggle: to the opposite of its state), checking first that the
  // resources it needs are there.
  void EnableEnvironmentPart(EnvironmentTreeData* data, BOOL enable, BOOL toggle);
  BOOL IsPartEnabled(EnvironmentTreeData* data);

  // The first entry flagged current, null when none is (or there is no dictionary).
  AcDbObjectId& GetCurrentEnvironment(AcDbObjectId& out);
  // Flags the entry current and every other one not, announces the change and applies it to the
  // render document. An id that is not valid changes nothing.
  void SetEnvironmentAsCurrent(AcDbObjectId id);
  // The first entry of that name (letter case aside) made current: 1, else 0.
  int SetEnvironmentAsCurrent(const WCHAR* name);
  // The current environment applied to the render document, its HDR dome kept in step, and the
  // document stored into the drawing.
  void UpdateDocumentFromCurrentEnvironment();
  // The camera's own environment made current for the coming rendering: 0 when the camera does
  // not open, else 1.
  int SetEnvironmentFromCamera(AcDbObjectId camera);
  // The environment current before the camera's put back: 1.
  int ResetEnvironmentToSaved();
  // A drawing without environments gets its present one as its first, current: 1 when made.
  int AddOV3Environment();
  // A new entry captured from the source document (not made current); null when it cannot be
  // stored, and never without a code of its own.
  AcDbObjectId& AddEnvironmentToDWG(AcDbObjectId& out, const WCHAR* name, const WCHAR* description, COv4AcDoc* source,
                                    COV4EnvironmentExtensions* extensions);
  // The next code: the counter's value, the counter advanced; 0 when the counter cannot be written.
  int GetNextEnvironmentCode();
  BOOL IsEnvironmentNameExisting(const WCHAR* name);
  // Deletes the previous environment's dome and inserts the stored one's (its handle put into the
  // stored record): true when the dome changed, false when nothing was to do or it failed.
  bool UpdateHDRIDome(COV4EnvironmentExtensions* previous, COV4EnvironmentExtensions* stored);

 private:
  // The counter's value into code, the counter advanced past it; false when it cannot be written.
  bool TakeNextEnvironmentCode(int& code);

  void OnSize(UINT type, int cx, int cy);
  int OnCreate(LPCREATESTRUCTW create);
  void OnEnvmanNew();
  void OnEnvmanCopy();
  void OnEnvmanDelete();
  void OnBnClickedEnvmanRename();
  void OnEnvmanSetcurrent();
  void OnEnvmanProps();
  LRESULT OnClickTree();
  LRESULT OnSelchangedEnvironmentTree(NMHDR* hdr);
  LRESULT OnBeginlabeleditEnvironmentTree(NMHDR* hdr);
  LRESULT OnEndlabeleditEnvironmentTree(NMHDR* hdr);
  LRESULT OnDblclkEnvironmentTree();
  LRESULT OnRclickEnvironmentTree();
  LRESULT OnKeydownEnvironmentTree(NMHDR* hdr);
  LRESULT OnTvnGetInfoTip(NMHDR* hdr);

  void AddEnvironmentToTree(AcDbObjectId id, const WCHAR* name);
  void ClearTreeData();
  void ClearTreeFromHere(HTREEITEM item);
  void UpdateAllTreeNodesFromHere(HTREEITEM item);
  void UpdateTreeNode(HTREEITEM item);
  void CreateImageList();
  void CreateNewMenu();
  void EnableButtons(const bool (&on)[8]);
  // The first name of base, base (n) not yet taken (n from 1 to 999; the last when all are).
  CString FreeName(const CString& base, const CString& numbered);
  COV4BitmapButton& Button(int index);
  HTREEITEM InsertItem(HTREEITEM parent, const WCHAR* text, int image, EnvironmentTreeData* data);
  void SetItemState(HTREEITEM item, UINT state, UINT mask);

  AcApDocument* m_pDoc = nullptr;
  AcDbObjectId m_savedEnvironment;
  int m_bSkipNextUpdate = 0;

  COV4BitmapButton m_buttons[8];
  HWND m_tree = nullptr;
  HIMAGELIST m_images = nullptr;
  HTREEITEM m_root = nullptr;
  HTREEITEM m_selected = nullptr;
  HMENU m_newMenu = nullptr;
};

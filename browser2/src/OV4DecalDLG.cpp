// The decal tab: an entity's decals listed by image, added with a projection chosen from a menu and
// placed with picks, adjusted edge by edge, edited in the toolkit's decal editor, reordered and
// removed; OK stores the page's list as the entity's whole decal list. The adjust dialog moves one
// edge (or angular limit) at a time to a picked point.
#include <browser2/OV4.h>
#include <browser2/OV4DecalDLG.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <rxmfcapi.h>


// ---- The page ---------------------------------------------------------------------------------------

COV4DecalDLG::COV4DecalDLG() = default;
COV4DecalDLG::~COV4DecalDLG() = default;

// The menu ids double as projection codes, 1 planar, 2 cylindrical and 3 spherical, so the answer
// can go straight to DefineNewDecal; 0 means the menu was dismissed.
int COV4DecalDLG::GetAddCode() {
  OV4_TRACE();
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, 1, OV4Text(12080));
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, 2, OV4Text(12081));
  ::AppendMenuW(menu, MF_STRING, 3, OV4Text(12082));
  HWND button = ::GetDlgItem(m_hWnd, kAdd);
  RECT r{};
  ::GetWindowRect(button, &r);
  // TPM_RETURNCMD hands the chosen id back here instead of sending a command to the button's
  // window.
  const int chosen = int(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, r.left, r.bottom, 0, button, nullptr));
  ::DestroyMenu(menu);
  return chosen >= 1 && chosen <= 3 ? chosen : 0;
}

void COV4DecalDLG::Add() {
  OV4_TRACE();
  const int projection = GetAddCode();
  if (!projection) return;
  // The menu is answered before this, so a dismissed menu has nothing to close. From here on no
  // path may return before EndExtraModal.
  BeginExtraModal();
  COV4Decal decal;
  // A cancelled decal is simply dropped; a finished one goes to the end of the list as a copy.
  if (decal.DefineNewDecal(m_hWnd, projection)) m_decals.push_back(decal);
  EndExtraModal();
  Draw();
  UpdateList();
}

void COV4DecalDLG::EditLocation() {
  OV4_TRACE();
  if (GetSelectedCount() != 1) return;
  const int index = GetSelectedIndex();
  if (index < 0 || index >= GetArraySize()) return;
  BeginExtraModal();
  {
    COV4ResourceOverride localized(true);
    // The dialog works through a pointer into m_decals, so the vector must not grow, shrink or be
    // reordered while it runs.
    COV4AdjustDecalDlg adjust(&m_decals[size_t(index)], acedGetAcadFrame());
    // OK and Cancel alike keep what was adjusted: every adjustment acts on the decal at once.
    adjust.DoModal();
  }
  EndExtraModal();
  Draw();
  UpdateList();
}

int COV4DecalDLG::LoadFromObject() {
  OV4_TRACE();
  m_decals.clear();
  COV4Decal decal;
  // Indices are tried from 0 until Load fails, which is taken as the end of the entity's list. One
  // object is reused for each load, and push_back stores a copy.
  for (int i = 0; decal.Load(m_id, i); ++i) m_decals.push_back(decal);
  return 1;
}

BOOL COV4DecalDLG::GetListHeader(int column, CString& text, int& width) {
  if (column == 0) {
    text = OV4Text(12020);
    width = 150;
    return TRUE;
  }
  if (column == 1) {
    text = OV4Text(12021);
    width = 300;
    return TRUE;
  }
  return FALSE;
}

BOOL COV4DecalDLG::GetObjectText(int index, CString& text, int column) {
  if (index < 0 || index >= GetArraySize()) return FALSE;
  if (column == 0) text = m_decals[size_t(index)].GetImageName();
  else if (column == 1) text = m_decals[size_t(index)].GetImageFullPath();
  else return FALSE;
  return TRUE;
}

int COV4DecalDLG::DoMoveUp(int index) {
  OV4_TRACE();
  // The index is not checked here: the first row passes -1 as its partner, so the range check is
  // left to OV4SwapItems.
  return OV4SwapItems(m_decals, index, index - 1);
}

int COV4DecalDLG::DoMoveDown(int index) {
  OV4_TRACE();
  return OV4SwapItems(m_decals, index, index + 1);
}

int COV4DecalDLG::DoProperties(int index) {
  OV4_TRACE();
  if (index < 0 || index >= GetArraySize()) return 0;
  CTempToolkitRequest request;
  return m_decals[size_t(index)].Edit(m_hWnd, TRUE) > 0;
}

int COV4DecalDLG::DoDelete(int index) {
  OV4_TRACE();
  return OV4RemoveItem(m_decals, index);
}

int COV4DecalDLG::SaveToObject() {
  OV4_TRACE();
  // Adding, moving and removing touch only m_decals; the entity gets the result here.
  return COV4Decal::StoreDecals(m_id, m_decals) ? 1 : 0;
}

int COV4DecalDLG::DrawObject(int index, int highlight) {
  if (index < 0 || index >= GetArraySize()) return 0;
  m_decals[size_t(index)].DrawLocation(highlight);
  return 1;
}

int COV4DecalDLG::GetButtonTextCode(int code) {
  // Entry 0 is a filler that lets codes 1 to 6 index the table directly. The ids do not rise with
  // the codes: code 2 gives 12012 and code 3 gives 12011.
  static const int kTexts[7] = {0, 12010, 12012, 12011, 12015, 12013, 12014};
  return code >= 1 && code <= 6 ? kTexts[code] : 0;
}

// ---- The adjust dialog ------------------------------------------------------------------------------

const int COV4AdjustDecalDlg::kButtonIds[kButtonCount] = {kMove, kRadius, kBottom, kTop, kLeft, kRight, kPick3, kInvert};

// The decal is borrowed, not copied: the handlers change the caller's object, which has to outlive
// the dialog.
COV4AdjustDecalDlg::COV4AdjustDecalDlg(COV4Decal* decal, CWnd* parent)
    : COV4Dialog(OV4_ADJUST_DECAL_TEMPLATE, parent), m_pDecal(decal) {}

COV4AdjustDecalDlg::~COV4AdjustDecalDlg() = default;

void COV4AdjustDecalDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  for (int i = 0; i < kButtonCount; ++i) DDX_Control(dx, kButtonIds[i], m_buttons[i]);
}

BOOL COV4AdjustDecalDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  EnableDisableControls();
  for (COV4BitmapButton& button : m_buttons) button.SetFlat(FALSE, TRUE);
  DrawDecal();
  return TRUE;
}

void COV4AdjustDecalDlg::EnableDisableControls() {
  OV4_TRACE();
  if (!m_hWnd || !m_pDecal) return;
  // A flat decal has no radius or angular range, and the three-corner pick describes only a flat
  // one. No handler here changes the projection, so setting this once at start-up is enough.
  const bool planar = m_pDecal->Projection() == 1;
  ::EnableWindow(::GetDlgItem(m_hWnd, kPick3), planar);
  ::EnableWindow(::GetDlgItem(m_hWnd, kRadius), !planar);
  ::EnableWindow(::GetDlgItem(m_hWnd, kInvert), !planar);
}

void COV4AdjustDecalDlg::DrawDecal() {
  OV4_TRACE();
  if (!m_pDecal) return;
  // Redrawing the viewport first wipes the temporary vectors of the last frame; without it the old
  // outline would stay beside the new one.
  acedRedraw(nullptr, 1);
  m_pDecal->DrawLocation(FALSE);
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd)
    ::RedrawWindow(view->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COV4AdjustDecalDlg::ShowHelp() { ShowHelpTopic(CString(u"Object_Properties/idh_object_properties_decals")); }

void COV4AdjustDecalDlg::OriginInUcs(ads_point out) {
  double origin[3];
  // No null test here: the callers check m_pDecal before they ask for the base point.
  m_pDecal->Origin(origin);
  acdbWcs2Ucs(origin, out, false);
}

void COV4AdjustDecalDlg::OnBnClickedButtonMove() {
  OV4_TRACE();
  if (!m_pDecal) return;
  BeginEditorCommand();
  ads_point base, at;
  OriginInUcs(base);
  // A cancelled pick skips the change but still reaches CompleteEditorCommand, which has to pair
  // with BeginEditorCommand.
  if (acedGetPoint(base, OV4Text(12030), at) == RTNORM) {
    double world[3];
    acdbUcs2Wcs(at, world, false);
    m_pDecal->SetOrigin(world);
  }
  CompleteEditorCommand(TRUE);
  DrawDecal();
}

void COV4AdjustDecalDlg::OnBnClickedButtonRadius() {
  OV4_TRACE();
  if (!m_pDecal) return;
  BeginEditorCommand();
  ads_point base;
  OriginInUcs(base);
  double radius = 0;
  // Stored only on RTNORM, so a cancel keeps the old radius instead of writing the initial 0.
  if (acedGetDist(base, OV4Text(12031), &radius) == RTNORM) m_pDecal->SetRadius(radius);
  CompleteEditorCommand(TRUE);
  DrawDecal();
}

void COV4AdjustDecalDlg::AdjustEdge(int button) {
  OV4_TRACE();
  if (!m_pDecal) return;
  // Each edge has its own prompt; the right edge's is 12035.
  const int prompt = button == kBottom ? 12032 : button == kTop ? 12033 : button == kLeft ? 12034 : 12035;
  BeginEditorCommand();
  ads_point base, at;
  OriginInUcs(base);
  if (acedGetPoint(base, OV4Text(prompt), at) == RTNORM) {
    double w[3];
    acdbUcs2Wcs(at, w, false);
    const AcGePoint3d world(w[0], w[1], w[2]);
    // The decal decides what an edge means: the top is a height on a planar or cylindrical decal
    // and an altitude limit on a spherical one.
    if (button == kBottom) m_pDecal->SetBottom(world);
    else if (button == kTop) m_pDecal->SetTop(world);
    else if (button == kLeft) m_pDecal->SetLeft(world);
    else m_pDecal->SetRight(world);
  }
  CompleteEditorCommand(TRUE);
  DrawDecal();
}

void COV4AdjustDecalDlg::OnBnClickedButtonPick3() {
  OV4_TRACE();
  if (!m_pDecal) return;
  BeginEditorCommand();
  // The result can be ignored: PickPlanarLocation changes nothing unless all three picks succeed.
  m_pDecal->PickPlanarLocation();
  CompleteEditorCommand(TRUE);
  DrawDecal();
}

void COV4AdjustDecalDlg::OnBnClickedButtonInvert() {
  OV4_TRACE();
  if (!m_pDecal) return;
  // No pick is needed, so no editor command is opened around the change.
  m_pDecal->Invert();
  DrawDecal();
}

BOOL COV4AdjustDecalDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kMove: OnBnClickedButtonMove(); return TRUE;
      case kRadius: OnBnClickedButtonRadius(); return TRUE;
      case kBottom: OnBnClickedButtonBottom(); return TRUE;
      case kTop: OnBnClickedButtonTop(); return TRUE;
      case kLeft: OnBnClickedButtonLeft(); return TRUE;
      case kRight: OnBnClickedButtonRight(); return TRUE;
      case kPick3: OnBnClickedButtonPick3(); return TRUE;
      case kInvert: OnBnClickedButtonInvert(); return TRUE;
      default: break;
    }
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

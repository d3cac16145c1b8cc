// Clipping planes made by two picks and turned by the user, and their properties dialog.
#include <browser2/OV4ClippingPlane.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Insertion.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4Sound.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

#include <charconv>

namespace {

// Serves as the block's name in the drawing and as the name of its DWG file, so the lookup and the
// insertion agree.
const WCHAR kBlockName[] = u"clipping_plane";

const WCHAR* text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : u""; }

}  // namespace

// The leading asterisk makes AutoCAD take the coordinates as world ones whatever UCS is current.
// The point 1.5, 0, -2 becomes *1.5,0,-2.
std::u16string OV4WorldPointText(const double p[3]) {
  // Written without the locale (a decimal comma would split the coordinates) and with the
  // shortest digits that read back exactly.
  std::u16string out = u"*";
  for (int i = 0; i < 3; ++i) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough and the error
    // code needs no check.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, p[i]).ptr;
    if (i) out += u',';
    // The characters are plain ASCII, so widening them one by one to UTF-16 is exact.
    out.append(buffer, end);
  }
  return out;
}

COV4ClippingPlane::COV4ClippingPlane(COV4Doc* doc) : COv4AcClipPlane(doc) {}

COV4ClippingPlane::~COV4ClippingPlane() = default;

// The answer is 1 even when the pick is cancelled, so it does not tell whether a plane was made. A
// first point passed in is in the current UCS, like a picked one.
int COV4ClippingPlane::PickAndInsert(const WCHAR* zone, const double* firstPoint) {
  OV4_TRACE();
  ov4_switchtomodel();
  CAcadGetParallelView parallel(FALSE);
  if (firstPoint) {
    InsertClippingPlane(zone, firstPoint);
    return 1;
  }
  OV4FocusDrawingView();
  ads_point first;
  if (acedGetPoint(nullptr, text(2000), first) == RTNORM) InsertClippingPlane(zone, first);
  return 1;
}

// The drawing is searched first, so the DWG is brought in only when the block is not there yet. A
// null id is the sign of failure, and InsertClippingPlane stops on it.
void COV4ClippingPlane::GetClipPlaneBlockDefId(AcDbObjectId& out) {
  OV4_TRACE();
  out = AcDbObjectId();
  if (IsBlockInDrawing(kBlockName, out)) return;
  out = AcDbObjectId();
  if (!g_pOV4) return;
  const CNKTString file = g_pOV4->GetRootPath() + u"\\acad\\support\\clip\\" + kBlockName + u".dwg";
  if (!InsertDwgAsBlock(file.Wide(), kBlockName, out)) out = AcDbObjectId();
}

// Takes the second pick, places the block between the two points, stores it as a clipping plane
// and leaves the user inside ROTATE. Everything that can fail early is settled before the drawing
// is locked and changed.
void COV4ClippingPlane::InsertClippingPlane(const WCHAR* zone, const double firstPoint[3]) {
  OV4_TRACE();
  AcDbObjectId block;
  GetClipPlaneBlockDefId(block);
  if (block.isNull() || !firstPoint) return;
  ads_point second;
  if (acedGetPoint(firstPoint, text(10884), second) != RTNORM) return;
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!doc || doc->OV4Scale() == 0) return;
  // With a document scale of 0.001 the block is drawn 1000 times its own size in x and y. A scale
  // of zero was turned away above because of this division.
  const double s = 1 / doc->OV4Scale();
  ads_point p1, p2;
  // The false marks a point and not a displacement, so the origin of the UCS is taken into
  // account.
  acdbUcs2Wcs(firstPoint, p1, false);
  acdbUcs2Wcs(second, p2, false);
  const AcGeVector3d along(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
  const double length = along.length();
  if (length == 0) return;  // no direction for the plane's normal
  const std::u16string first = OV4WorldPointText(p1), other = OV4WorldPointText(p2);
  const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(along.normal());
  CAcadDocLock lock;
  if (lock.Failed()) return;
  auto* reference = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
  // Only z is stretched by the distance between the picks. For 2,0,0 and 5,0,0 the length is 3,
  // and the turn below lays the block's z axis along world x.
  reference->setScaleFactors(AcGeScale3d(s, s, length));
  AcGeMatrix3d move;
  move.setToTranslation(AcGeVector3d(p1[0], p1[1], p1[2]));
  // The turn is about the world origin, where the block still stands. Moved first, it would be
  // swung away from the first point.
  reference->transformBy(m);
  reference->transformBy(move);
  AcDbObjectId id;
  if (!AddEntityToDwg(reference, id)) {
    // The reference did not get into the drawing, so it still belongs to this method.
    delete reference;
    return;
  }
  // Closed before Store and the calls after it reach the object through its id.
  reference->close();
  SetOn(1);
  SetName(text(333));
  // The state and the name are set before this call, which puts them on the new block reference.
  Store(&id);
  COV4ClippingPlaneZones().SetZone(id, zone);
  COV4ObjectCollection selection(id);
  selection.SetPickfirst();
  // ROTATE on the new plane about the first point, from the reference angle of the two points;
  // the new angle is the user's.
  const std::u16string command = u"_.rotate L\n " + first + u" r " + first + u" " + other + u" ";
  SendCommandToAcadCOM(command.c_str());
  COV4Sound().PlayOV4Sound(2);
  ads_name name;
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
  // g_pOV4 needs no check here: a null one would have left doc null and ended the method earlier.
  g_pOV4->SetCurDwgContentDirty();
  OV4AddToManager(OV4ManagerKind::ClippingPlane, id);
}

// Changes only this object. Edit makes no call to Store, so keeping the result in the drawing is
// up to the caller. False covers an unreadable name, a cancelled dialog and a value that was not
// accepted.
bool COV4ClippingPlane::Edit(CWnd* parent) {
  OV4_TRACE();
  WCHAR name[260] = {};
  if (Name(name, 260) < 1) return false;
  const int on = On();
  COV4ResourceOverride resources(TRUE);
  COV4ClippingPlanePropertiesDlg dialog(name, on, parent);
  if (dialog.DoModal() != IDOK) return false;
  if (SetName(dialog.Name().Wide()) < 1) return false;
  return SetOn(dialog.On()) >= 1;
}

COV4ClippingPlanePropertiesDlg::COV4ClippingPlanePropertiesDlg(const WCHAR* name, int on, CWnd* parent)
    : COV4Dialog(OV4_CLIPPING_PLANE_PROPERTIES_TEMPLATE, parent), m_strName(name ? name : u""), m_iOn(on ? 1 : 0) {}

COV4ClippingPlanePropertiesDlg::~COV4ClippingPlanePropertiesDlg() = default;

BOOL COV4ClippingPlanePropertiesDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, kName, m_strName.Wide());
  ::CheckDlgButton(m_hWnd, kOn, m_iOn ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void COV4ClippingPlanePropertiesDlg::DoDataExchange(CDataExchange* dx) { COV4Dialog::DoDataExchange(dx); }

// The controls are read here because DoDataExchange moves no values of its own. It has to happen
// before the base call ends the dialog; Edit picks the results up afterwards. The buffer holds 259
// characters and the terminator, so a longer name is cut.
void COV4ClippingPlanePropertiesDlg::OnOK() {
  WCHAR name[260] = {};
  ::GetDlgItemTextW(m_hWnd, kName, name, 260);
  m_strName = name;
  m_iOn = ::IsDlgButtonChecked(m_hWnd, kOn) == BST_CHECKED ? 1 : 0;
  COV4Dialog::OnOK();
}

void COV4ClippingPlanePropertiesDlg::ShowHelp() { ShowHelpTopic(CString(u"Properties/idh_properties_clipping_plane")); }

// One open image of the editor.
#include "editor_doc.h"

#include <nkt/bitmap.h>
#include <nkt/file_utils.h>
#include <nkt/wide_string.h>
#include <ov3objects/utility.h>
#include <win32/commdlg.h>

#include <cstring>
#include <memory>

#include "OV4PostProcessPlugIn.h"
#include "editor_app.h"
#include "editor_view.h"

// Holds one image from opening to saving, together with the settings recorded for each post
// effect. OnOpenDocument reads the file into the toolkit view, records every effect's defaults
// through StorePlugInStates and makes the editor's views rebuild their pictures. Saving runs from
// SaveImage or SaveImageAs into WriteImage, which picks the writer by file extension: the
// toolkit's writers take the image buffer, the bitmap writers the picture on display. The effect
// chain is shared by all documents, so the records in m_states are what belongs to this image
// alone.
IMPLEMENT_DYNCREATE(COV4_EditorDoc, CDocument)

// ---- Effect records ----------------------------------------------------------------------------------

COV4PlugInState::COV4PlugInState(const GUID& id, bool on, const void* bytes, unsigned long size)
    : m_nSize(bytes ? size : 0), m_bOn(on ? 1 : 0), m_guid(id) {
  // With null bytes the size was already set to 0, whatever the caller passed, so m_pState is null
  // exactly when m_nSize is 0.
  if (m_nSize) {
    m_pState = new unsigned char[m_nSize];
    std::memcpy(m_pState, bytes, m_nSize);
  }
}

// Delegating to the main constructor allocates a fresh array; two records never share bytes that
// both destructors would delete. The vector in the document depends on this when it grows.
COV4PlugInState::COV4PlugInState(const COV4PlugInState& other)
    : COV4PlugInState(other.m_guid, other.m_bOn != 0, other.m_pState, other.m_nSize) {}

COV4PlugInState& COV4PlugInState::operator=(const COV4PlugInState& other) {
  if (this == &other) return *this;
  // The copy is made before anything changes, so a failed allocation leaves this record as it was.
  // After the swaps, the copy's destructor frees the old array.
  COV4PlugInState copy(other);
  std::swap(m_pState, copy.m_pState);
  std::swap(m_nSize, copy.m_nSize);
  m_bOn = copy.m_bOn;
  m_guid = copy.m_guid;
  return *this;
}

COV4PlugInState::~COV4PlugInState() { delete[] m_pState; }

// ---- The document -----------------------------------------------------------------------------------

COV4_EditorDoc::COV4_EditorDoc() { m_pView = new COv3View(&m_toolkitDoc, u"OV_EditView"); }

COV4_EditorDoc::~COV4_EditorDoc() {
  m_states.clear();
  // The view was built on m_toolkitDoc, so it is deleted here, before the members are destroyed.
  delete m_pView;
}

namespace {
// The editor's views of the document, in the document's order.
std::vector<COV4_EditorView*> editor_views(CDocument* doc) {
  std::vector<COV4_EditorView*> views;
  for (POSITION p = doc->GetFirstViewPosition(); p;)
    if (auto* view = dynamic_cast<COV4_EditorView*>(doc->GetNextView(p))) views.push_back(view);
  return views;
}

CString extension_of(const WCHAR* path) {
  const CString text = path;
  const int slash = text.ReverseFind(u'\\');
  const int dot = text.ReverseFind(u'.');
  // A dot counts only after the last backslash: "C:\a.b\photo" has its dot at 4 and its backslash
  // at 6 and yields an empty extension, while "photo.jpg" yields "jpg". With neither character
  // both positions are -1 and the result is empty too.
  return dot > slash ? text.Mid(dot + 1) : CString();
}

bool is_extension(const CString& ext, const WCHAR* name) { return ext.CompareNoCase(name) == 0; }
}  // namespace

BOOL COV4_EditorDoc::OnOpenDocument(LPCWSTR path) {
  if (!m_pView || !path) return FALSE;
  WCHAR wide[261];
  lstrcpynW(wide, path, 261);
  // A file that cannot be opened fails; one that opens but reads with errors is taken as it is.
  if (m_pView->ReadLumFile(wide, 1, 0, nullptr, nullptr) < 0) {
    ReportSaveLoadFailure(path, FALSE);
    return FALSE;
  }
  int w = 0, h = 0;
  m_pView->Resolution(w, h);
  {
    COv3DibSection once(w, h, 24);
    m_pView->DisplayRaytracingInDibSection(&once, 1);
  }
  StorePlugInStates();
  for (COV4_EditorView* view : editor_views(this)) {
    // The view is marked first so that the redraw that follows builds the picture from the newly
    // read image.
    view->MarkForRebuild();
    view->RedrawWindow();
    view->ComputeChannelRanges();
  }
  if (COV4_EditorApp* app = EditorApp())
    if (CWnd* main = AfxGetMainWnd()) app->LocalizeMenu(::GetMenu(main->m_hWnd));
  UpdateAllViews(nullptr);
  return TRUE;
}

void COV4_EditorDoc::StorePlugInStates() {
  COV4PlugInManager* manager = EditorManager();
  if (!manager) return;
  // The chain may still hold settings made for another image; resetting it first makes the records
  // below true defaults.
  manager->SetAllPlugInsToDefault();
  // GetNextPlugIn continues from the chain's counter, so the walk must start with a reset.
  manager->ResetPlugInCounter();
  GUID id{};
  WCHAR name[260];
  while (manager->GetNextPlugIn(id, name, 260)) {
    ULONG size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size. An effect that reports no state gets no record.
    if (!manager->WriteState(id, nullptr, size) || size == 0) continue;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    if (manager->WriteState(id, bytes.get(), size)) {
      const COV4PlugInState state(id, manager->IsPlugInEnabled(id), bytes.get(), size);
      SetPlugInState(&state);
    }
  }
}

bool COV4_EditorDoc::SetPlugInState(const COV4PlugInState* state) {
  if (!state) return false;
  // A record with the same GUID is overwritten in place, so each effect has at most one record,
  // and opening a file again does not lengthen the list.
  const int at = FindPlugInState(state->m_guid);
  if (at >= 0) m_states[size_t(at)] = *state;
  else m_states.push_back(*state);
  return true;
}

int COV4_EditorDoc::FindPlugInState(const GUID& id) const {
  for (size_t i = 0; i < m_states.size(); ++i)
    if (std::memcmp(&m_states[i].m_guid, &id, sizeof id) == 0) return int(i);
  return -1;
}

CString COV4_EditorDoc::SaveAsFilter() {
  CString filter =
      u"JPEG Bitmap (*.jpg)|*.jpg|JPEG 2000 Bitmap (*.jp2)|*.jp2|Windows Bitmap (*.bmp)|*.bmp|TIFF Bitmap "
      u"(*.tif)|*.tif|TARGA Bitmap (*.tga)|*.tga|PNG Bitmap (*.png)|*.png";
  filter += u"|Orvista Luminance Image (*.ovi)|*.ovi";
  const bool radiosity = m_toolkitDoc.RadiosityModelExists() > 0;
  if (radiosity) filter += u"|High Dynamic Range Image (*.hdr)|*.hdr";
  // The EPix file has no writer of the toolkit, so it is not offered (see WriteImage).
  if (radiosity) filter += u"|Orvista Radiosity File (*.rad)|*.rad";
  filter += u"||";
  return filter;
}

bool COV4_EditorDoc::SaveImageAs(CWnd* owner) {
  CString filter = SaveAsFilter();
  // The dialog wants its filter as zero-separated strings ended by an empty one. Turning each '|'
  // into a zero does this, and the closing "||" supplies the end of the list.
  std::u16string zeros(filter.GetString());
  for (char16_t& c : zeros)
    if (c == u'|') c = u'\0';
  // The default name: the title without its extension.
  CString name = GetTitle();
  const int dot = name.ReverseFind(u'.');
  if (dot >= 0) name = name.Left(dot);
  WCHAR file[MAX_PATH] = {};
  lstrcpynW(file, name, MAX_PATH);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  CWnd* main = AfxGetMainWnd();
  ofn.hwndOwner = main ? main->m_hWnd : (owner ? owner->m_hWnd : nullptr);
  ofn.lpstrFilter = zeros.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = GetPathName();
  ofn.lpstrDefExt = u"jpg";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
  if (!GetSaveFileNameW(&ofn)) return false;
  if (!WriteImage(file)) return false;
  // The path is remembered only after a successful write. Cancel or a failure leaves an earlier
  // path in force, and SaveImage goes on writing there.
  m_savedPath = file;
  m_bSaved = true;
  return true;
}

bool COV4_EditorDoc::SaveImage(CWnd* owner) {
  if (m_bSaved) return WriteImage(m_savedPath);
  return SaveImageAs(owner);
}

bool COV4_EditorDoc::WriteImage(const WCHAR* path) {
  if (!path) return false;
  auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  auto* view = frame ? dynamic_cast<COV4_EditorView*>(frame->GetActiveView()) : nullptr;
  if (!view || view->GetDocument() != this || !view->DisplayBitmap()) return false;
  CNKTString root;
  if (!EditorReadRoot(root)) return false;
  CNKTBitmap::LoadImageSupportLibrary(root + u"\\support\\NKTImageSupport_mcl4.dll");

  const CString ext = extension_of(path);
  WCHAR target[MAX_PATH];
  lstrcpynW(target, path, MAX_PATH);
  // The image buffer's own formats go through the toolkit's writers, never through a bitmap.
  if (is_extension(ext, u"ovi")) return m_pView->WriteLumFile(target, 1, nullptr, 0) == 1;
  if (is_extension(ext, u"hdr")) return m_pView->WriteLumFile(target, 2, nullptr, 0) == 1;
  // A radiosity file needs a model in the toolkit document; the test is repeated here because the
  // user can type ".rad" even when the filter does not offer it.
  if (is_extension(ext, u"rad"))
    return m_toolkitDoc.RadiosityModelExists() > 0 && m_toolkitDoc.WriteRadiosityFile(target, nullptr, nullptr, nullptr, 0, 1) > 0;
  if (is_extension(ext, u"epx")) return false;

  HBITMAP bitmap = view->DisplayBitmap()->hDibSection();
  const bool alphaFormat = is_extension(ext, u"tga") || is_extension(ext, u"tif") || is_extension(ext, u"tiff");
  // Bit 1 of the image info marks an alpha channel. Only TARGA and TIFF files carry it on; a PNG,
  // for example, is written from the display bitmap without it.
  if (alphaFormat && (m_pView->GetImageInfo() & 1)) return WriteImageWithAlpha(path, bitmap);
  return CNKTBitmap::WriteToFile(bitmap, CNKTString(path), TRUE, -1, nullptr) != FALSE;
}

bool COV4_EditorDoc::WriteImageWithAlpha(const WCHAR* path, HBITMAP bitmap) {
  CNKTBitmap source;
  source.Attach(bitmap);
  void* bits = nullptr;
  HBITMAP copy = source.CreateDIBCopy(32, &bits);
  source.Detach();  // the display bitmap stays the view's
  // A handle without its bits is useless here and is still owned by this method, so it is deleted
  // before returning.
  if (!copy || !bits) {
    if (copy) DeleteObject(copy);
    return false;
  }
  CNKTBitmap withAlpha;
  withAlpha.Attach(copy);
  const int w = withAlpha.GetWidth(), h = withAlpha.GetHeight();
  // At 32 bits a pixel takes four bytes and rows need no padding, so a pixel's offset follows from
  // the width alone. With w = 100, the alpha byte of x = 5, y = 2 is at (2 * 100 + 5) * 4 + 3 =
  // 823.
  auto* bytes = static_cast<BYTE*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float alpha = 1.0f;
      // A pixel that cannot be read keeps the alpha byte the copy gave it. Otherwise alpha is
      // scaled and cut to a whole number: 0.5 gives 127, 1.0 gives 255.
      if (!m_pView->GetImagePixel(x, y, nullptr, &alpha, nullptr, nullptr, nullptr, nullptr)) continue;
      // Rows of the copy are in the display bitmap's order: the image buffer's row y is row y.
      bytes[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = BYTE(int(alpha * 255.0f));
    }
  return withAlpha.WriteToFile(CNKTString(path), TRUE, 32, nullptr) != FALSE;
}

// Saving the rendered image of a render view: the save dialog, the format chosen by the path's
// extension, the bitmap formats through a temporary Targa file and the converter program, the
// luminance and Radiance files of the toolkit view, the EPix file with depth and material ids, and
// the radiosity solution file of the drawing's document.
#include <browser2/OV4View.h>

#include <browser2/FileMgr.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SaveImage.h>
#include <browser2/Utility.h>
#include <browser2/epixfile.h>
#include <nkt/bitmap.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>
#include <ov3objects/utility.h>

#include "aced.h"
#include "acdocman.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The EPix file's creator text: the product and its web address.
constexpr const char* kEPixCreator = "Orvista (www.halvek.com)";

AcApDocument* current_drawing() {
  auto* docs = acDocManagerPtr();
  return docs ? docs->curDocument() : nullptr;
}

std::u16string string_of(int id) {
  if (!g_pOV4) return u"";
  const CNKTString& text = g_pOV4->GetOV4String(id, false);
  return text.Wide() ? std::u16string(text.Wide()) : std::u16string();
}

// The length of -1 makes both calls count the terminator: "plan" gives n = 5, five bytes are
// written, and the resize to 4 drops the terminator again. A failed conversion gives an empty
// string.
std::string ansi_of(const std::u16string& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

// The wait cursor for the guard's life.
struct WaitCursor {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ~WaitCursor() { SetCursor(previous); }
};

void normalize(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// A depth as the EPix file keeps it: its place between near and far in 2^32 steps, the low 32 bits
// of the whole steps. A depth no 64-bit integer holds (a range of no depth) is kept as "no depth".
uint32_t depth_word(double z, double nearest, double farthest) {
  // With near 2 and far 10 a depth of 4 is a quarter of the way: 0.25 * 2^32 = 1073741824, or
  // 0x40000000. A depth equal to far gives 2^32 steps, whose low 32 bits are 0.
  const double steps = std::trunc((z - nearest) / (farthest - nearest) * 4294967296.0);
  // The limit lies just below 2^63, about 9.22e18, past which the cast to int64_t has no defined
  // result. NaN, from 0 / 0 when near, far and depth coincide, is caught by isfinite.
  if (!std::isfinite(steps) || std::fabs(steps) >= 9.2e18) return 0xFFFFFFFFu;
  return uint32_t(uint64_t(int64_t(steps)));
}

}  // namespace

// ---- The dialog form --------------------------------------------------------------------------------
BOOL COV4View::SaveRaytraceAs(CWnd* parent) {
  // The seven types up to *.ovi are listed in every case and the conditional ones follow them, so
  // a remembered index from 1 to 7 names the same type each time.
  std::u16string filter =
      u"JPEG Bitmap (*.jpg)|*.jpg|JPEG 2000 Bitmap (*.jp2)|*.jp2|Windows Bitmap (*.bmp)|*.bmp|TIFF Bitmap "
      u"(*.tif)|*.tif|TARGA Bitmap (*.tga)|*.tga|PNG Bitmap (*.png)|*.png";
  filter += u"|" + string_of(35016) + u" (*.ovi)|*.ovi";
  if (IsHighDynamicRangeImage()) filter += u"|" + string_of(35017) + u" (*.hdr)|*.hdr";
  if (HasDistanceChannel() && HasMaterialIdChannel() && Projection() == 2)
    filter += u"|" + string_of(35018) + u" (*.epx)|*.epx";
  if (Document() && Document()->RadiosityModelExists()) filter += u"|" + string_of(35015) + u" (*.rad)|*.rad";
  filter += u"||";

  WCHAR name[MAX_PATH] = {};
  if (AcApDocument* drawing = current_drawing()) CFileMgr(drawing->fileName()).GetJustFileName(name);

  CNKTRegistry registry;
  CNKTString folder;
  DWORD typeIndex = 0;
  registry.ReadOrCreateString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", folder, u"");
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImageTypeIndex", typeIndex, 0);

  COV4SSBaseFileDialog dialog(FALSE, u".jpg", name, OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                              filter.c_str(), parent);
  dialog.m_ofn.lpstrInitialDir = folder.Wide();
  dialog.m_ofn.nFilterIndex = typeIndex;
  if (dialog.DoModal() != IDOK) return FALSE;

  const CString path = dialog.GetPathName();
  // Folder and type are remembered once the dialog is accepted, before the save, so they are kept
  // even if writing then fails.
  registry.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", NKTGetFolder(path).Wide());
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImageTypeIndex", dialog.m_ofn.nFilterIndex);
  // The filter index is not passed on: the path form picks the format from the extension alone.
  return SaveRaytraceAs(path, TRUE);
}

// ---- The path form ----------------------------------------------------------------------------------
BOOL COV4View::SaveRaytraceAs(const WCHAR* path, BOOL flag) {
  if (!path) return FALSE;
  CNKTString target(path);
  const CNKTString folder = NKTWithoutTrailingBackslash(NKTGetFolder(path).Wide());
  // A bare file name or a folder that is gone sends the file to the personal folder under the same
  // name. If that folder cannot be found, target stays the path as given.
  if (folder.IsEmpty() || !NKTDirectoryExists(folder.Wide())) {
    WCHAR personal[MAX_PATH] = {};
    if (NKTGetSpecialFolderPath(nullptr, personal, NKT_FOLDER_PERSONAL, false))
      target = CNKTString(personal) + u"\\" + NKTGetFileName(path);
  }

  BOOL written = FALSE;
  switch (OV4ImageFormatOf(target.Wide())) {
    case OV4ImageFormat::EPix: written = WriteEPIXFile(target.Wide()); break;
    case OV4ImageFormat::Luminance: written = WriteOVIFile(target.Wide()); break;
    case OV4ImageFormat::Radiance: written = WriteHDRFile(target.Wide()); break;
    case OV4ImageFormat::Radiosity: written = WriteRADFile(target.Wide()); break;
    case OV4ImageFormat::Bitmap: written = WriteBitmap(target.Wide(), flag); break;
  }
  if (written) {
    IOV4RaytraceImageWindow* window = OV4GetRaytraceWindow(current_drawing());
    if (window && !window->IsEmpty()) window->SetImageSaved();
  }
  return written;
}

// ---- Bitmaps through the converter ------------------------------------------------------------------
BOOL COV4View::WriteBitmap(const WCHAR* path, BOOL) {
  IOV4RaytraceImageWindow* window = OV4GetRaytraceWindow(Drawing());
  COv3DibSection* dib = window ? window->GetDIB() : nullptr;
  // The handle belongs to the window's section and is not deleted here; only cropped, made below,
  // is this method's to free.
  HBITMAP bitmap = dib ? dib->hDibSection() : nullptr;
  if (!path || !bitmap) return FALSE;

  HBITMAP cropped = nullptr;
  if (IsRenderWindowOnly()) {
    cropped = CropImageToWindow(bitmap);
    if (!cropped) {
      acutPrintf(u"\nFailed to crop %s image to window\n", path);
      return FALSE;
    }
  }

  WCHAR folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  std::u16string temporary = folder;
  while (!temporary.empty() && (temporary.back() == u'\\' || temporary.back() == u'/')) temporary.pop_back();
  temporary += u"\\ov4_temp.tga";

  WaitCursor wait;
  if (NKTFileExists(temporary.c_str())) NKTDeleteFileShell(temporary.c_str(), nullptr);

  RECT crop{};
  GetRenderWindowCropRectangle(crop);
  // The pixels written may come from the cropped bitmap while the view numbers its pixels over the
  // whole image, so the source shifts by the crop's left edge and lowest row. Without cropping
  // both shifts are 0.
  MyAlphaSource alpha(this, crop);
  const int info = GetImageInfo();
  // The sign is tested first because a negative result such as -1 also has its lowest bit set.
  // With alpha the temporary file has 32 bits a pixel, otherwise 24.
  const bool withAlpha = IsTargaOrTiffFile(path) && info >= 0 && (info & 0x1);
  const BOOL temporaryWritten = CNKTBitmap::WriteToFile(cropped ? cropped : bitmap, temporary.c_str(), FALSE,
                                                        withAlpha ? 32 : 24, withAlpha ? &alpha : nullptr);

  // Written only when the converter says so and the target is there: a target left from an
  // earlier save does not count.
  BOOL written = FALSE;
  if (temporaryWritten && g_pOV4) {
    const CNKTString root = g_pOV4->GetRootPath();
    written = OV4RunImageConverter(root.Wide(), temporary.c_str(), path) == 0 && NKTFileExists(path);
  }
  // OV4RunImageConverter waits for the program to end, so the converter no longer needs the
  // temporary file here. It stays on disk unless the user value is nonzero.
  if (GetUserDWORDValue(u"DeleteTempImageFile", 0)) NKTDeleteFileShell(temporary.c_str(), nullptr);
  if (cropped) DeleteObject(cropped);
  return written;
}

RECT COV4View::GetRenderWindowCropRectangle(RECT& out) {
  int width = 0, height = 0;
  Resolution(width, height);
  out = RECT{0, 0, width, height};
  if (!IsRenderWindowOnly()) return out;

  // The rectangle lies in the rows of the bitmap the raytrace window shows.
  IOV4RaytraceImageWindow* window = OV4GetRaytraceWindow(Drawing());
  if (COv3DibSection* dib = window ? window->GetDIB() : nullptr) {
    width = dib->Width();
    height = dib->Height();
  }
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(Drawing(), TRUE) : nullptr;
  if (!storage) {
    // Without the stored window the crop is an empty rectangle, not the whole image.
    out = RECT{0, 0, 0, 0};
    return out;
  }
  double left = 0, top = 0, right = 1, bottom = 1;
  storage->GetRenderWindow(&left, &top, &right, &bottom);
  storage->close();
  // For 800 by 600 and fractions 0.25 to 0.75 both ways the result is left 192, top 152, right
  // 600, bottom 456: left 200 drops to a multiple of 16, and top and bottom are rounded in
  // distance from the lower edge, 450 to 448 and 150 to 144.
  out = OV4RenderWindowCropRectangle(width, height, left, top, right, bottom);
  return out;
}

HBITMAP COV4View::CropImageToWindow(HBITMAP bitmap) {
  RECT crop{};
  GetRenderWindowCropRectangle(crop);
  return NKTCropBitmap(bitmap, crop);
}

// ---- Luminance, Radiance and radiosity files --------------------------------------------------------
BOOL COV4View::WriteOVIFile(const WCHAR* path) { return WriteLumFile(path, 1, nullptr, 0) > 0; }

BOOL COV4View::WriteHDRFile(const WCHAR* path) { return WriteLumFile(path, 2, nullptr, 0) > 0; }

BOOL COV4View::WriteRADFile(const WCHAR* path) {
  COV4Doc* doc = g_pOV4 && g_pOV4->GetToolkitObject() ? g_pOV4->GetToolkitObject()->SpecificAcadDoc(Drawing()) : nullptr;
  if (!doc) return FALSE;
  return doc->WriteRadiosityFile(path, &COV4View::RadiosityFileProgressCallback, doc) > 0;
}

BOOL COV4View::ReadRADFile(const WCHAR* path) {
  COV4Doc* doc = g_pOV4 && g_pOV4->GetToolkitObject() ? g_pOV4->GetToolkitObject()->SpecificAcadDoc(Drawing()) : nullptr;
  if (!doc) return FALSE;
  return doc->ReadRadiosityFile(path, this, &COV4View::RadiosityFileProgressCallback, doc) > 0;
}

// Codes in the 200s and 300s run the same three steps and differ in the meter's text. A fraction
// of 0.25 sets the meter to 25 of 100. The answer is 1 in every case, also for a null info.
int COV4View::RadiosityFileProgressCallback(_OV3_RAD_CB_INFO* info) {
  if (!info) return 1;
  switch (info->code) {
    case 200:
    case 300:
      acedSetStatusBarProgressMeter(string_of(info->code == 200 ? 50506 : 50505).c_str(), 0, 100);
      break;
    case 201:
    case 301:
      acedSetStatusBarProgressMeterPos(int(info->fraction * 100.0f));
      break;
    case 202:
    case 302:
      acedRestoreStatusBar();
      break;
    default:
      break;
  }
  return 1;
}

// ---- EPix -------------------------------------------------------------------------------------------
void COV4View::GetUVNDistanceVector(int size[2], int x, int y, float distance, double out[3]) {
  const double w = size[0], h = size[1];
  const double u = (x / w - 0.5) * 2.0, v = (y / h - 0.5) * 2.0;
  const double th = std::tan(FOV() / 2.0);
  // tan undoes atan, so tv is th * h / w: the field of view spans the width, and the height
  // follows from the proportions, 0.375 for th = 0.5 in 800 by 600.
  const double tv = std::tan(std::atan(th * h / w));
  double vector[3] = {u * th, v * tv, 1.0};
  normalize(vector);
  // distance runs along the pixel's ray, so out[2] is the depth along the view axis and is smaller
  // than distance away from the centre. With th = tv = 1 the corner ray at distance 10 has a depth
  // of about 5.77.
  for (int i = 0; i < 3; ++i) out[i] = vector[i] * distance;
}

int COV4View::GetMinMaxFromEyePlane(double& nearest, double& farthest) {
  // The limits start crossed so that the first pixel with a depth replaces both; if none has one
  // they stay 1e20 and -1e20, and the result is still 1.
  nearest = 1e20;
  farthest = -1e20;
  int width = 0, height = 0;
  Resolution(width, height);
  int size[2] = {width, height};
  float rgb[3], distance = 0;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      if (GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, &distance, nullptr) <= 0 || !(distance > -1.0f)) continue;
      double vector[3];
      GetUVNDistanceVector(size, x, y, distance, vector);
      const double z = std::fabs(vector[2]);
      if (z < nearest) nearest = z;
      if (z > farthest) farthest = z;
    }
  return 1;
}

BOOL COV4View::WriteEPIXFile(const WCHAR* path) {
  auto* doc = dynamic_cast<COv4AcDoc*>(Document());
  IOV4RaytraceImageWindow* window = OV4GetRaytraceWindow(Drawing());
  COv3DibSection* dib = window ? window->GetDIB() : nullptr;
  if (!path || !doc || !dib) return FALSE;
  const int W = dib->Width(), H = dib->Height();
  int size[2] = {W, H};

  double nearest = 0, farthest = 0;
  GetMinMaxFromEyePlane(nearest, farthest);
  // Widening the range keeps positive measured depths strictly between near and far: 5 and 50
  // become 1 and 60. depth_word would turn a depth exactly at far into 0.
  const double nearDistance = 0.2 * nearest, farDistance = 1.2 * farthest;

  EPixViewInfo info;
  info.projection = Projection() == 1 ? 1 : 0;
  EyePoint(info.eye);
  ViewDirection(info.direction);
  double up[3] = {0, 0, 1};
  if (Projection() != 3) Rotation(up);
  for (int i = 0; i < 3; ++i) info.up[i] = up[i];
  const double* d = info.direction;
  // (-up) x direction.
  info.right[0] = -(up[1] * d[2] - up[2] * d[1]);
  info.right[1] = -(up[2] * d[0] - up[0] * d[2]);
  info.right[2] = -(up[0] * d[1] - up[1] * d[0]);
  normalize(info.right);
  double corner[3];
  // Pixel (W, H) is the corner where u = v = 1; mirroring its x and y gives the two opposite
  // corners. farDistance is measured along the corner ray, so the corners lie at a smaller depth.
  GetUVNDistanceVector(size, W, H, float(farDistance), corner);
  info.corner1[0] = -corner[0], info.corner1[1] = corner[1], info.corner1[2] = std::fabs(corner[2]);
  info.corner2[0] = corner[0], info.corner2[1] = -corner[1], info.corner2[2] = std::fabs(corner[2]);
  info.nearDistance = nearDistance;
  info.farDistance = farDistance;
  info.scale = doc->ScaleMultiplier();
  switch (doc->ScaleType()) {
    case 0: info.units = 4; break;
    case 1: info.units = 2; break;
    case 2: info.units = 3; break;
    case 3: info.units = 7; break;
    case 4: info.units = 8; break;
    default: break;
  }

  // The writer raises its error for a file it cannot make or write: the save then fails and the
  // program goes on.
  try {
    EPixFile file(ansi_of(path).c_str(), W, H, kEPixCreator, info);
    std::vector<uint16_t> ids;
    float rgb[3], distance = 0;
    unsigned short id = 0;
    // Rows go from v near 1 down to v = -1, the order from corner1 to corner2. The buffers are
    // indexed by x alone, so they hold one row, and putScan must take it before the next
    // overwrites it.
    for (int y = H - 1; y >= 0; --y) {
      for (int x = 0; x < W; ++x) {
        uint8_t* colour = file.rgbBuffer + size_t(x) * 3;
        if (GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, &distance, &id) < 1) {
          // A pixel the view gives nothing for is black, without depth or material.
          colour[0] = colour[1] = colour[2] = 0;
          file.zBuffer[x] = 0xFFFFFFFFu;
          file.matBuffer[x] = 0;
          continue;
        }
        // Clamping comes first because a float far above 255 has no defined uint8_t value; 1.7
        // becomes 255, and 0.5 becomes 127, since 127.5 is cut, not rounded.
        for (int c = 0; c < 3; ++c) colour[c] = uint8_t(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f);
        if (distance > -1.0f) {
          double vector[3];
          GetUVNDistanceVector(size, x, y, distance, vector);
          file.zBuffer[x] = depth_word(std::fabs(vector[2]), nearDistance, farDistance);
        } else {
          file.zBuffer[x] = 0xFFFFFFFFu;
        }
        file.matBuffer[x] = id;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
      file.putScan();
    }
    for (uint16_t materialId : ids) {
      // Id 0 is also what blank pixels carry, so it gets no material entry. An id the document
      // cannot resolve is skipped too, though its pixels keep the number.
      if (materialId == 0) continue;
      COv3Material material;
      if (!doc->GetMaterialFromId(&material, materialId)) continue;
      const COLORREF colour = GetMaterialColor(&material);
      WCHAR library[512] = {}, own[512] = {};
      material.Library(library);
      material.Name(own);
      std::u16string name = library;
      name += u"\\";
      name += own;
      file.putMaterial(materialId, GetRValue(colour), GetGValue(colour), GetBValue(colour), ansi_of(name).c_str());
    }
    file.close();
  } catch (const EPixFile::Error&) {
    return FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

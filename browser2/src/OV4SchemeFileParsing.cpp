// Scheme files of a drawing's rendering settings: finding sections in the UTF-16 text, the
// version-3 blocks through the render document's reader, and the environment group read and
// written.
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SchemeFileParsing.h>

#include <nkt/xml.h>
#include <ov3objects/document.h>
#include <ov3objects/scene.h>
#include <ov3objects/utility.h>
#include <ov4acobjects/document.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const WCHAR kEnd[] = u"#END";
const WCHAR kEnvironment[] = u"#OV4 ENVIRONMENT\n";
const WCHAR kSun[] = u"#OV4 SUN\n";
const WCHAR kReflected[] = u"#OV4 REFLECTED_ENVIRONMENT\n";
const WCHAR kExtensions[] = u"#OV4 ENVIRONMENT_EXTENSIONS\n";
const WCHAR kExtensionsElement[] = u"ov4_environment_extensions";

// The file types by mask bit, in the order they are offered.
const struct {
  int bit;
  const WCHAR* pattern;
  int label;
} kFileTypes[] = {{0x400, u" (*.sc)|*.sc|", 35010},  {0x1000, u" (*.en4)|*.en4|", 35000}, {0x2, u" (*.ma)|*.ma|", 35001},
                  {0x20, u" (*.li)|*.li|", 35002},   {0x40, u" (*.pl)|*.pl|", 35003},     {0x80, u" (*.rp)|*.rp|", 35004},
                  {0x100, u" (*.cl)|*.cl|", 35005},  {0x8, u" (*.en)|*.en|", 35006},      {0x10, u" (*.su)|*.su|", 35007},
                  {0x4, u" (*.ex)|*.ex|", 35008},    {0x1, u" (*.rs)|*.rs|", 35009}};

size_t length_of(const WCHAR* text) { return std::char_traits<char16_t>::length(text); }

bool write_all(HANDLE file, const void* data, size_t bytes) {
  DWORD written = 0;
  return bytes == 0 || (WriteFile(file, data, DWORD(bytes), &written, nullptr) && written == bytes);
}

bool write_text(HANDLE file, const WCHAR* text) { return write_all(file, text, length_of(text) * sizeof(WCHAR)); }

// One block of the toolkit as its writer puts it: header, the writer's bytes, "#END".
template <class Block>
bool write_block(HANDLE file, const WCHAR* header, Block* block) {
  COv3WriteBuffer buffer;
  const int bytes = block ? block->Write(&buffer) : 0;
  if (!write_text(file, header)) return false;
  if (bytes > 0 && buffer.Buffer() && !write_all(file, buffer.Buffer(), size_t(bytes))) return false;
  return write_text(file, kEnd);
}

// A section from its header through "#END" to the block's reader: >= 1 read.
template <class Block>
int read_block(const WCHAR* buffer, int byteCount, const WCHAR* header, Block* block) {
  int start = 0, chars = 0;
  if (!block || !COV4SchemeFileParsing::GetSection(buffer, byteCount, header, &start, &chars, FALSE)) return 0;
  return block->Read(buffer + start, chars * int(sizeof(WCHAR)));
}

}  // namespace

COV4SchemeFileParsing::COV4SchemeFileParsing(COv4AcDoc* document, COv3View* view) : m_pDoc(document), m_pView(view) {}

COV4SchemeFileParsing::~COV4SchemeFileParsing() = default;

int COV4SchemeFileParsing::GetExtraFileTypes(CString& out, int flags) {
  for (const auto& type : kFileTypes) {
    if (!(flags & type.bit)) continue;
    out += g_pOV4 ? g_pOV4->GetOV4String(type.label, false).Wide() : u"";
    out += type.pattern;
  }
  return 1;
}

int COV4SchemeFileParsing::GetFileName(CString& out, CWnd* parent, int flags, BOOL open) {
  CString filter;
  GetExtraFileTypes(filter, flags);
  filter += g_pOV4 ? g_pOV4->GetOV4String(35011, false).Wide() : u"";
  filter += u" (*.*)|*.*||";
  COV4ResourceOverride resources(true);
  COV4SSBaseFileDialog dialog(open, u".", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
  if (dialog.DoModal() != IDOK) return 0;
  out = dialog.GetPathName();
  return 1;
}

BOOL COV4SchemeFileParsing::GetFileIntoBuffer(const WCHAR* path, WCHAR** buffer, int* byteCount) {
  *buffer = nullptr;
  *byteCount = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD size = GetFileSize(file, nullptr);
  // Room for a terminator behind an odd last byte too; the reader never looks past byteCount.
  auto* data = new WCHAR[size / sizeof(WCHAR) + 2]();
  DWORD read = 0;
  const BOOL ok = size == 0 || (ReadFile(file, data, size, &read, nullptr) && read == size);
  CloseHandle(file);
  if (!ok) {
    delete[] data;
    return FALSE;
  }
  *buffer = data;
  *byteCount = int(size);
  return TRUE;
}

BOOL COV4SchemeFileParsing::GetSection(const WCHAR* buffer, int byteCount, const WCHAR* header, int* start, int* charCount,
                                       BOOL truncateTags) {
  if (!buffer || !header || byteCount <= 0) return FALSE;
  const std::u16string_view text(buffer, size_t(byteCount) / sizeof(WCHAR));
  const size_t at = text.find(header);
  if (at == std::u16string_view::npos) return FALSE;
  const size_t body = at + length_of(header);
  const size_t end = text.find(kEnd, body);
  if (end == std::u16string_view::npos) return FALSE;
  const size_t from = truncateTags ? body : at;
  const size_t to = truncateTags ? end : end + length_of(kEnd);
  if (start) *start = int(from);
  if (charCount) *charCount = int(to - from);
  return TRUE;
}

int COV4SchemeFileParsing::ReadV4EnvironmentSection(const WCHAR* buffer, int byteCount) {
  if (!m_pDoc || !m_pView || !m_pExtensions) return 0;
  if (read_block(buffer, byteCount, kEnvironment, m_pDoc->Environment()) < 1) return 0;
  if (read_block(buffer, byteCount, kSun, m_pDoc->Sun()) < 1) return 0;
  if (read_block(buffer, byteCount, kReflected, m_pDoc->ReflectedEnvironment()) < 1) return 0;
  int start = 0, chars = 0;
  if (!GetSection(buffer, byteCount, kExtensions, &start, &chars, TRUE)) return 0;
  const std::u16string xml(buffer + start, size_t(chars));
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(xml.c_str(), false, false) < 0) return 0;
  CNKT_XMLNode* element = root.Tag() == CNKTString(kExtensionsElement) ? &root : root.GetChild(kExtensionsElement);
  if (!element) return 0;
  COV4EnvironmentExtensions& e = *m_pExtensions;
  auto value = [&](const WCHAR* name) -> CNKTVariant* {
    CNKT_XMLProperty* p = element->GetNamedProperty(name);
    return p ? &p->GetValue() : nullptr;
  };
  if (CNKTVariant* v = value(u"HDRBackgroundOn")) e.m_bOn = v->AsInteger();
  if (CNKTVariant* v = value(u"HDRBackgroundRotation")) e.m_dRotation = v->AsDouble();
  if (CNKTVariant* v = value(u"HDRBackgroundTransparency")) e.m_dTransparency = v->AsDouble();
  if (CNKTVariant* v = value(u"HDRBackgroundFilename")) e.m_strFilename = v->AsString();
  if (CNKTVariant* v = value(u"HDRBackgroundBrightness")) e.m_dBrightness = v->AsDouble();
  if (CNKTVariant* v = value(u"HDRBackgroundContrast")) e.m_dContrast = v->AsDouble();
  if (CNKTVariant* v = value(u"HDRBackgroundBlurSamples")) e.m_iBlurSamples = v->AsInteger();
  if (CNKTVariant* v = value(u"HDRBackgroundBlurAmount")) e.m_dBlurAmount = v->AsDouble();
  if (CNKTVariant* v = value(u"HDRBackgroundLuminosityIndex")) e.m_iLuminosityIndex = v->AsInteger();
  if (CNKTVariant* v = value(u"HDRBackgroundProjection")) e.m_iProjection = v->AsInteger();
  if (CNKTVariant* v = value(u"HDRBackgroundToneOperator")) e.m_iToneOperator = v->AsInteger();
  return 1;
}

int COV4SchemeFileParsing::WriteEnvironmentSection(HANDLE file) {
  if (!m_pDoc || !m_pView || !m_pExtensions) return 0;
  if (!write_block(file, kEnvironment, m_pDoc->Environment()) || !write_block(file, kSun, m_pDoc->Sun()) ||
      !write_block(file, kReflected, m_pDoc->ReflectedEnvironment()))
    return 0;
  const COV4EnvironmentExtensions& e = *m_pExtensions;
  CNKT_XMLRootNode root;
  auto* element = root.AddChild(new CNKT_XMLNode(kExtensionsElement));
  auto put = [&](const WCHAR* name, const CNKTVariant& v) {
    CNKT_XMLProperty p(name, v);
    element->AddProperty(&p);
  };
  // The element keeps the last property added first: added from the last, written in order.
  put(u"HDRBackgroundToneOperator", e.m_iToneOperator);
  put(u"HDRBackgroundProjection", e.m_iProjection);
  put(u"HDRBackgroundLuminosityIndex", e.m_iLuminosityIndex);
  put(u"HDRBackgroundBlurAmount", e.m_dBlurAmount);
  put(u"HDRBackgroundBlurSamples", e.m_iBlurSamples);
  put(u"HDRBackgroundContrast", e.m_dContrast);
  put(u"HDRBackgroundBrightness", e.m_dBrightness);
  put(u"HDRBackgroundFilename", e.m_strFilename);
  put(u"HDRBackgroundTransparency", e.m_dTransparency);
  put(u"HDRBackgroundRotation", e.m_dRotation);
  put(u"HDRBackgroundOn", e.m_bOn);
  const CNKTString xml = root.GetXml();
  return write_text(file, kExtensions) && write_text(file, xml.Wide()) && write_text(file, kEnd) ? 1 : 0;
}

int COV4SchemeFileParsing::Read(const WCHAR* path, CWnd* parent, int flags) {
  OV4_TRACE();
  CString chosen;
  if (!path) {
    if (!GetFileName(chosen, parent, flags, TRUE)) return 0;
    path = chosen;
  }
  const int v3 = m_pDoc ? m_pDoc->ReadOv3ConfigurationFile(path, flags & (OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_V3_SUNSKY),
                                                            m_pView)
                        : 0;
  WCHAR* buffer = nullptr;
  int bytes = 0;
  // A file that cannot be read holds nothing to apply: the version-3 reader had its say.
  if (!GetFileIntoBuffer(path, &buffer, &bytes) || bytes == 0) {
    delete[] buffer;
    return v3 >= 1 ? 1 : 0;
  }
  const std::unique_ptr<WCHAR[]> owned(buffer);
  if (flags & (OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_ALL)) ReadV4EnvironmentSection(buffer, bytes);
  return 1;
}

int COV4SchemeFileParsing::Write(const WCHAR* path, CWnd* parent, int flags) {
  OV4_TRACE();
  CString chosen;
  if (!path) {
    if (!GetFileName(chosen, parent, flags, FALSE)) return 0;
    path = chosen;
  }
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const BYTE bom[2] = {0xFF, 0xFE};
  write_all(file, bom, sizeof bom);
  if (flags & (OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_ALL)) WriteEnvironmentSection(file);
  CloseHandle(file);
  return 1;
}

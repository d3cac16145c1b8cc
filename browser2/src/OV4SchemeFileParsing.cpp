// Scheme files of a drawing's rendering settings: finding sections in the UTF-16 text, the
// version-3 blocks through the render document's reader, and the environment group read and
// written.
#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV3API.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/Utility.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SchemeFileParsing.h>

#include <nkt/delimited_string.h>
#include <nkt/xml.h>
#include <ov3objects/document.h>
#include <ov3objects/scene.h>
#include <ov3objects/utility.h>
#include <ov3objects/view.h>
#include <ov4acobjects/document.h>
#include <ov4acobjects/view.h>

#include "acdbads.h"
#include "acdocman.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Scheme files are UTF-16 text cut into sections, and this code finds, applies and produces them.
// A section is a header line, a body and "#END"; Read loads the whole file into one buffer and
// GetSection searches it from the start for every header, so the order of sections in a file does
// not matter. Write puts a byte order mark and then the sections chosen by the flags. The
// environment group goes through the toolkit's own blocks and a piece of XML, the other sections
// are lines of text taken from and set on m_pDoc, m_pView and the drawing's entities. The options
// dialog at the end turns its check boxes into such flags.
const WCHAR kEnd[] = u"#END";
// The line feed belongs to the header. It makes a body start on its first line, and it keeps this
// header from matching the start of "#OV4 ENVIRONMENT_EXTENSIONS". A header followed by CR LF is
// not found.
const WCHAR kEnvironment[] = u"#OV4 ENVIRONMENT\n";
const WCHAR kSun[] = u"#OV4 SUN\n";
const WCHAR kReflected[] = u"#OV4 REFLECTED_ENVIRONMENT\n";
const WCHAR kExtensions[] = u"#OV4 ENVIRONMENT_EXTENSIONS\n";
const WCHAR kExtensionsElement[] = u"ov4_environment_extensions";
const WCHAR kMaterials[] = u"#OV3 MATERIALS\n";
const WCHAR kExposure[] = u"#OV3 EXPOSURE\n";
const WCHAR kRender[] = u"#OV3 RENDER\n";
const WCHAR kLights[] = u"#OV3 LIGHTS\n";
const WCHAR kPlants[] = u"#OV3 PLANTS\n";
// Material fields longer than this are cut.
constexpr size_t kMaterialFieldChars = 129;

// The file types by mask bit, in the order they are offered.
const struct {
  // Tested against the caller's flags in GetExtraFileTypes.
  int bit;
  // Starts with a blank because the label is put in front of it, and ends in a bar so that the
  // next type can follow directly.
  const WCHAR* pattern;
  int label;
} kFileTypes[] = {{0x400, u" (*.sc)|*.sc|", 35010},  {0x1000, u" (*.en4)|*.en4|", 35000}, {0x2, u" (*.ma)|*.ma|", 35001},
                  {0x20, u" (*.li)|*.li|", 35002},   {0x40, u" (*.pl)|*.pl|", 35003},     {0x80, u" (*.rp)|*.rp|", 35004},
                  {0x100, u" (*.cl)|*.cl|", 35005},  {0x8, u" (*.en)|*.en|", 35006},      {0x10, u" (*.su)|*.su|", 35007},
                  {0x4, u" (*.ex)|*.ex|", 35008},    {0x1, u" (*.rs)|*.rs|", 35009}};

// Counts up to the terminator and leaves it out, so text written with this length carries no zero
// into the file.
size_t length_of(const WCHAR* text) { return std::char_traits<char16_t>::length(text); }

// Nothing to write counts as success without a call, and a partial write counts as failure.
bool write_all(HANDLE file, const void* data, size_t bytes) {
  DWORD written = 0;
  return bytes == 0 || (WriteFile(file, data, DWORD(bytes), &written, nullptr) && written == bytes);
}

bool write_text(HANDLE file, const WCHAR* text) { return write_all(file, text, length_of(text) * sizeof(WCHAR)); }

// One block of the toolkit as its writer puts it: header, the writer's bytes, "#END".
template <class Block>
bool write_block(HANDLE file, const WCHAR* header, Block* block) {
  // The block is written to memory before anything reaches the file. A null block, or one that
  // yields no bytes, still leaves a header with "#END" right behind it, so the section exists but
  // is empty.
  COv3WriteBuffer buffer;
  const int bytes = block ? block->Write(&buffer) : 0;
  if (!write_text(file, header)) return false;
  if (bytes > 0 && buffer.Buffer() && !write_all(file, buffer.Buffer(), size_t(bytes))) return false;
  return write_text(file, kEnd);
}

// A section from its header through "#END" to the block's reader: >= 1 read.
template <class Block>
int read_block(const WCHAR* buffer, int byteCount, const WCHAR* header, Block* block) {
  // The tags stay in (truncateTags is FALSE), so the block's reader gets the same span write_block
  // produced. Its length is passed in bytes, twice the count of characters. An absent section and
  // a null block both give 0, which callers treat like a failed read.
  int start = 0, chars = 0;
  if (!block || !COV4SchemeFileParsing::GetSection(buffer, byteCount, header, &start, &chars, FALSE)) return 0;
  return block->Read(buffer + start, chars * int(sizeof(WCHAR)));
}


// Numbers as the file writes them: printf forms with a point as decimal separator.
std::u16string number(const char* format, double value) {
  // snprintf stores at most 63 characters and a terminator here, so the strlen below stays inside
  // the array even if a huge value is cut. Widening char by char is enough because the output is
  // plain ASCII.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return std::u16string(text, text + std::strlen(text));
}
// A double holds every 32-bit int exactly, so the detour loses nothing: -1 becomes "-1", with no
// decimals.
std::u16string integer(int value) { return number("%.0f", double(value)); }

// The body of a section (between header and "#END"), empty when the section is absent.
bool section_body(const WCHAR* buffer, int byteCount, const WCHAR* header, std::u16string& body) {
  // An empty section gives true and an empty body. When the section is absent, body keeps what it
  // had.
  int start = 0, chars = 0;
  if (!COV4SchemeFileParsing::GetSection(buffer, byteCount, header, &start, &chars, TRUE)) return false;
  body.assign(buffer + start, size_t(chars));
  return true;
}

// The list's fields: leading delimiters and blanks skipped, a run of delimiters counting as one,
// so that no field is empty.
template <class List>
std::vector<CNKTString> fields_of(const std::u16string& text) {
  // Because empty fields are dropped, later ones move up: "A", two tabs and "B" give two fields,
  // not three. Readers that address fields by index count on this, and a format whose middle
  // fields may be empty cannot use it.
  List list;
  list.SetText(text.c_str());
  std::vector<CNKTString> out;
  const int n = list.GetCount();
  for (int i = 0; i < n; ++i) {
    CNKTString field = list.GetField(i);
    if (!field.IsEmpty()) out.push_back(field);
  }
  return out;
}

// Any text other than "on", in whatever case, means off.
bool is_on(const CNKTString& text) { return text.CompareNoCase(u"ON") == 0; }

// Text that does not start with a number gives 0, and characters behind the number are ignored,
// such as a line feed left on the last field of a line.
double decimal(const CNKTString& text) { return std::atof(text.Ansi()); }
// The base is fixed at 10 so that leading zeros do not turn a number octal: "010" is 10. Text
// without a number gives 0.
int whole(const CNKTString& text) { return int(std::strtol(text.Ansi(), nullptr, 10)); }

// The entities the manager lists, in its order.
std::vector<AcDbObjectId> listed_objects(OV4ManagerKind kind) {
  // Collects the ids first, so that callers load entities after the manager's walk is over.
  // Without a manager for the current document the list is empty.
  std::vector<AcDbObjectId> out;
  COV4LibraryObjectManager* manager = OV4ObjectManagerFor(kind, acDocManagerPtr()->curDocument());
  if (!manager) return out;
  WCHAR name[1024], zone[1024];
  int image = 0;
  // The manager keeps its own position between calls, so the walk has to start with a reset.
  manager->ResetObjectCounter();
  for (;;) {
    COV4ObjectTreeData* data = nullptr;
    if (!manager->GetNextObject(name, zone, &image, &data)) break;
    // An entry without data is passed over and does not end the walk; a zero result of
    // GetNextObject does.
    if (!data) continue;
    if (!data->m_id.isNull()) out.push_back(data->m_id);
    // The data of each entry belongs to this loop, which keeps just the id and frees the rest,
    // also when the id is null.
    delete data;
  }
  return out;
}

}  // namespace

// Null is accepted for both: the section methods test them and return 0 before touching anything.
COV4SchemeFileParsing::COV4SchemeFileParsing(COv4AcDoc* document, COv3View* view) : m_pDoc(document), m_pView(view) {}

COV4SchemeFileParsing::~COV4SchemeFileParsing() = default;

// Appends to out in table order, not bit order: flags 0x3 offer *.ma first and *.rs last. Without
// g_pOV4 the label stays empty but the pattern is still added. The list is left open, since the
// caller adds the closing entry.
int COV4SchemeFileParsing::GetExtraFileTypes(CString& out, int flags) {
  for (const auto& type : kFileTypes) {
    if (!(flags & type.bit)) continue;
    out += g_pOV4 ? g_pOV4->GetOV4String(type.label, false).Wide() : u"";
    out += type.pattern;
  }
  return 1;
}

// Asks the user for a path, with open choosing between the open and the save form of the dialog.
// On cancel it returns 0 and leaves out as it was.
int COV4SchemeFileParsing::GetFileName(CString& out, CWnd* parent, int flags, BOOL open) {
  CString filter;
  GetExtraFileTypes(filter, flags);
  filter += g_pOV4 ? g_pOV4->GetOV4String(35011, false).Wide() : u"";
  // The doubled bar ends the filter list, as MFC file dialogs expect.
  filter += u" (*.*)|*.*||";
  // Declared before the dialog so that it is still in force while the dialog runs and is undone
  // after the dialog is destroyed.
  COV4ResourceOverride resources(true);
  COV4SSBaseFileDialog dialog(open, u".", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
  if (dialog.DoModal() != IDOK) return 0;
  out = dialog.GetPathName();
  return 1;
}

// On success the caller owns the array and must release it with delete[]. An empty file succeeds
// too, with a non-null buffer and a byteCount of 0; on failure the outputs are null and 0.
BOOL COV4SchemeFileParsing::GetFileIntoBuffer(const WCHAR* path, WCHAR** buffer, int* byteCount) {
  *buffer = nullptr;
  *byteCount = 0;
  // Sharing for reading alone makes the open fail while another handle has the file open for
  // writing.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // The array below is sized in WCHARs: 5 bytes give 5 / 2 + 2 = 4 zeroed units, which hold the
  // odd byte and a full terminator.
  const DWORD size = GetFileSize(file, nullptr);
  // Room for a terminator behind an odd last byte too; the reader never looks past byteCount.
  auto* data = new WCHAR[size / sizeof(WCHAR) + 2]();
  DWORD read = 0;
  // ReadFile is skipped for an empty file, and a read shorter than the size counts as failure.
  const BOOL ok = size == 0 || (ReadFile(file, data, size, &read, nullptr) && read == size);
  // Closed before the result is looked at, so both ways out release the handle.
  CloseHandle(file);
  if (!ok) {
    delete[] data;
    return FALSE;
  }
  *buffer = data;
  *byteCount = int(size);
  return TRUE;
}

// Gives a section's place in WCHARs from the start of the buffer, not in bytes. With a byte order
// mark at 0 and then "#OV3 LIGHTS", LF, "OFF", LF, "#END", the header starts at 1, the body at 13
// and the end tag at 17. Truncated, that is start 13 and count 4; with tags it is start 1 and
// count 20. Either output may be null, and both are set on success alone.
BOOL COV4SchemeFileParsing::GetSection(const WCHAR* buffer, int byteCount, const WCHAR* header, int* start, int* charCount,
                                       BOOL truncateTags) {
  if (!buffer || !header || byteCount <= 0) return FALSE;
  // The division drops an odd last byte, and the view bounds every search, so no terminator is
  // needed.
  const std::u16string_view text(buffer, size_t(byteCount) / sizeof(WCHAR));
  const size_t at = text.find(header);
  if (at == std::u16string_view::npos) return FALSE;
  const size_t body = at + length_of(header);
  // The search starts behind the header so that the "#END" of an earlier section is not taken. A
  // header with no "#END" after it counts as an absent section.
  const size_t end = text.find(kEnd, body);
  if (end == std::u16string_view::npos) return FALSE;
  const size_t from = truncateTags ? body : at;
  const size_t to = truncateTags ? end : end + length_of(kEnd);
  if (start) *start = int(from);
  if (charCount) *charCount = int(to - from);
  return TRUE;
}

// Reads four sections in a fixed order and stops at the first that is absent or fails. Blocks read
// before that point keep their new values although the result is 0.
int COV4SchemeFileParsing::ReadV4EnvironmentSection(const WCHAR* buffer, int byteCount) {
  if (!m_pDoc || !m_pView || !m_pExtensions) return 0;
  if (read_block(buffer, byteCount, kEnvironment, m_pDoc->Environment()) < 1) return 0;
  if (read_block(buffer, byteCount, kSun, m_pDoc->Sun()) < 1) return 0;
  if (read_block(buffer, byteCount, kReflected, m_pDoc->ReflectedEnvironment()) < 1) return 0;
  int start = 0, chars = 0;
  if (!GetSection(buffer, byteCount, kExtensions, &start, &chars, TRUE)) return 0;
  // Copied out because ReadFromStream gets a pointer without a length, and in the buffer the text
  // runs on past the section. The copy ends in a terminator.
  const std::u16string xml(buffer + start, size_t(chars));
  CNKT_XMLRootNode root;
  if (root.ReadFromStream(xml.c_str(), false, false) < 0) return 0;
  // The element is accepted as the root itself or as a child of the root; WriteEnvironmentSection
  // adds it as a child.
  CNKT_XMLNode* element = root.Tag() == CNKTString(kExtensionsElement) ? &root : root.GetChild(kExtensionsElement);
  if (!element) return 0;
  COV4EnvironmentExtensions& e = *m_pExtensions;
  // A property missing from the file gives null, and the member it stands for then keeps its
  // present value.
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

// Counterpart of ReadV4EnvironmentSection: the headers, the element name and the property names
// must be the same on both sides. The first failed write ends the group with 0, and what was
// written before it remains in the file.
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
  // The XML writer ends its lines in CR LF; scheme files end every line in LF alone.
  std::u16string xml = root.GetXml().Wide();
  std::erase(xml, u'\r');
  // The chain stops at the first failed write, so "#END" is not put behind a broken body.
  return write_text(file, kExtensions) && write_text(file, xml.c_str()) && write_text(file, kEnd) ? 1 : 0;
}

// Applies a file to the document and view. A null path asks the user, and a cancelled dialog gives
// 0. Once a file with content is in memory the result is 1, whatever the section readers return,
// because a scheme need not contain every section asked for.
int COV4SchemeFileParsing::Read(const WCHAR* path, CWnd* parent, int flags) {
  OV4_TRACE();
  // Lives outside the branch below because path may point into its text until the end of the
  // method.
  CString chosen;
  if (!path) {
    if (!GetFileName(chosen, parent, flags, TRUE)) return 0;
    path = chosen;
  }
  // The version-3 reader opens the file by path itself and is passed just the two version-3 bits.
  // Its result decides the return value only when the file turns out to be empty.
  const int v3 = m_pDoc ? m_pDoc->ReadOv3ConfigurationFile(path, flags & (OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_V3_SUNSKY),
                                                            m_pView)
                        : 0;
  WCHAR* buffer = nullptr;
  int bytes = 0;
  // A file that cannot be read (gone since the version-3 reader opened it) applies nothing more.
  if (!GetFileIntoBuffer(path, &buffer, &bytes)) return 0;
  // Takes over the array, so it is released on every return from here on.
  const std::unique_ptr<WCHAR[]> owned(buffer);
  if (bytes == 0) return v3 >= 1 ? 1 : 0;
  // One bit in common with OV4_SCHEME_ALL is enough to select all sections.
  const bool all = (flags & OV4_SCHEME_ALL) != 0;
  if (all || (flags & OV4_SCHEME_MATERIALS)) ReadMaterialSection(buffer, bytes);
  if (all || (flags & OV4_SCHEME_EXPOSURE)) ReadExposureSection(buffer, bytes);
  if (all || (flags & OV4_SCHEME_RENDER)) ReadRenderSection(buffer, bytes);
  if (all || (flags & OV4_SCHEME_LIGHTS)) ReadLightingSection(buffer, bytes);
  if (all || (flags & OV4_SCHEME_PLANTS)) ReadPlantSection(buffer, bytes);
  // The version-3 environment bit also asks for the version-4 group, which therefore comes after
  // the version-3 reader and has the last word.
  if (all || (flags & (OV4_SCHEME_V3_ENVIRONMENT | OV4_SCHEME_ENVIRONMENT))) ReadV4EnvironmentSection(buffer, bytes);
  return 1;
}

// Creates the file and writes the chosen sections in a fixed order. The result tells that a path
// was given and the file could be created; results of the section writers do not enter it.
int COV4SchemeFileParsing::Write(const WCHAR* path, CWnd* parent, int flags) {
  OV4_TRACE();
  CString chosen;
  if (!path) {
    if (!GetFileName(chosen, parent, flags, FALSE)) return 0;
    path = chosen;
  }
  // CREATE_ALWAYS empties an existing file, so sections not selected by the flags are gone from it
  // afterwards. No sharing is allowed while the file is being written.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The UTF-16 little-endian byte order mark. The reader does not skip it, as GetSection finds
  // headers wherever they stand.
  const BYTE bom[2] = {0xFF, 0xFE};
  write_all(file, bom, sizeof bom);
  const bool all = (flags & OV4_SCHEME_ALL) != 0;
  if (all || (flags & OV4_SCHEME_MATERIALS)) WriteMaterialsSection(file);
  if (all || (flags & OV4_SCHEME_ENVIRONMENT)) WriteEnvironmentSection(file);
  if (all || (flags & OV4_SCHEME_EXPOSURE)) WriteExposureSection(file);
  if (all || (flags & OV4_SCHEME_RENDER)) WriteRenderSection(file);
  if (all || (flags & OV4_SCHEME_LIGHTS)) WriteLightingSection(file);
  if (all || (flags & OV4_SCHEME_PLANTS)) WritePlantSection(file);
  CloseHandle(file);
  return 1;
}

// ---- Materials ---------------------------------------------------------------------------------

int COV4SchemeFileParsing::WriteMaterialsSection(HANDLE file) {
  // Layer assignments belong to COV4Doc, so another kind of document, or null, writes no section
  // at all.
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  std::u16string body;
  // The layers in the order of the layer table.
  resbuf* layer = acdbTblNext(u"LAYER", 1);
  while (layer) {
    // In a table entry's list, group 2 holds the name of the layer.
    for (const resbuf* p = layer; p; p = p->rbnext)
      if (p->restype == 2 && p->resval.rstring) {
        CNKTString library, material;
        if (doc->GetLayerMaterialAssignment(CNKTString(p->resval.rstring), library, material))
          body += std::u16string(p->resval.rstring) + u"\t" + material.Wide() + u"\t" + library.Wide() + u"\n";
      }
    // The list returned by acdbTblNext is the caller's to free. The name has been copied into body
    // by now.
    acutRelRb(layer);
    layer = acdbTblNext(u"LAYER", 0);
  }
  COV3API api(acDocManagerPtr()->curDocument());
  // 1 to 255 are the real colour indexes; in AutoCAD 0 and 256 stand for ByBlock and ByLayer. The
  // "##" in front of the number tells the reader a colour line from a layer line.
  for (int colour = 1; colour <= 255; ++colour) {
    CNKTString library, material;
    if (api.GetACIMaterialAssignment(colour, library, material))
      body += u"##" + std::u16string(LPCWSTR(PackNumberWithZeros(colour, 3))) + u"\t" + material.Wide() + u"\t" +
              library.Wide() + u"\n";
  }
  // The tags are written even without assignments. The 0 returned below then means an empty
  // section, not an absent one.
  write_text(file, kMaterials);
  write_text(file, body.c_str());
  write_text(file, kEnd);
  return body.empty() ? 0 : 1;
}

// Splits the lines by hand instead of with fields_of, because an empty material or library must
// keep its place between the tabs.
int COV4SchemeFileParsing::ReadMaterialSection(const WCHAR* buffer, int byteCount) {
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  std::u16string body;
  if (!section_body(buffer, byteCount, kMaterials, body)) return 0;
  size_t at = 0;
  for (;;) {
    // key TAB material TAB library LF, all inside the section.
    const size_t tab1 = body.find(u'\t', at);
    // Each search runs only if the one before it hit: npos + 1 wraps to 0 and would start again at
    // the beginning of the body.
    const size_t tab2 = tab1 == std::u16string::npos ? tab1 : body.find(u'\t', tab1 + 1);
    const size_t end = tab2 == std::u16string::npos ? tab2 : body.find(u'\n', tab2 + 1);
    // An incomplete last line ends the loop and is not applied.
    if (end == std::u16string::npos) break;
    // Cutting a long field affects its text alone; the next line is still found from the uncut
    // positions.
    const auto field = [&](size_t from, size_t to) {
      return CNKTString(body.substr(from, std::min(to - from, kMaterialFieldChars)).c_str());
    };
    // For "Walls", tab, "Brick", tab, "Lib", LF the marks are at 5, 11 and 15. That gives the
    // ranges 0 to 5, 6 to 11 and 12 to 15, and the next line starts at 16.
    const CNKTString key = field(at, tab1), material = field(tab1 + 1, tab2), library = field(tab2 + 1, end);
    at = end + 1;
    // Changing the drawing needs the document lock. It is taken anew for each line and released at
    // the end of the pass; if it fails, the remaining lines are dropped and the result is still 1.
    CAcadDocLock lock;
    if (lock.Failed()) break;
    if (key.Left(2) == CNKTString(u"##")) {
      // A colour index: decimal after the marks; 0 or no number is no colour.
      const CNKTString digits = key.Mid(2);
      // "##007" gives "007" and so colour 7, since whole reads in base 10.
      const int colour = whole(digits);
      if (colour > 0) COV3API(acDocManagerPtr()->curDocument()).SetACIMaterialAssignment(colour, library, material);
    } else {
      doc->SetLayerMaterialAssignment(key, library, material);
    }
  }
  return 1;
}

// ---- Exposure ----------------------------------------------------------------------------------

int COV4SchemeFileParsing::WriteExposureSection(HANDLE file) {
  // One line of seven fields whose order is the format. The fourth is the constant 0.800000, which
  // ReadExposureSection skips but which has to be there to keep the later fields at their index.
  if (!m_pDoc || !m_pView) return 0;
  const std::u16string line = number("%.6f", m_pView->Brightness()) + u"\t" + number("%.6f", m_pView->Contrast()) + u"\t" +
                              number("%.6f", m_pDoc->RadiosityAmbient()) + u"\t" + number("%.6f", 0.8) + u"\t" +
                              number("%.6f", m_pView->Indirect()) + u"\t" + integer(m_pView->ToneOperator()) + u"\t" +
                              number("%.6f", m_pView->Background()) + u"\n";
  write_text(file, kExposure);
  write_text(file, line.c_str());
  write_text(file, kEnd);
  return 1;
}

int COV4SchemeFileParsing::ReadExposureSection(const WCHAR* buffer, int byteCount) {
  if (!m_pDoc || !m_pView) return 0;
  std::u16string body;
  if (!section_body(buffer, byteCount, kExposure, body)) return 0;
  const std::vector<CNKTString> f = fields_of<CNKTTabDelimitedString>(body);
  // Six fields are the minimum, and with fewer nothing is changed. The seventh, the background, is
  // optional.
  if (f.size() < 6) return 0;
  m_pView->SetBrightness(float(decimal(f[0])));
  m_pView->SetContrast(float(decimal(f[1])));
  m_pDoc->SetRadiosityAmbient(decimal(f[2]));
  m_pView->SetIndirect(float(decimal(f[4])));
  m_pView->SetToneOperator(whole(f[5]));
  if (f.size() > 6) m_pView->SetBackground(float(decimal(f[6])));
  // Comes after the setters so that the saved settings are the new ones. Views of another class
  // have nothing saved here.
  if (auto* view = dynamic_cast<COv4AcView*>(m_pView)) view->SaveCurrentRaytraceSettings();
  return 1;
}

// ---- Render settings ---------------------------------------------------------------------------

int COV4SchemeFileParsing::WriteRenderSection(HANDLE file) {
  if (!m_pDoc || !m_pView) return 0;
  int width = 0, height = 0;
  m_pView->Resolution(width, height);
  // Zero-filled, and the last element is cleared again after the call, so the name always ends
  // inside the array.
  WCHAR name[260] = {};
  m_pDoc->AutosaveName(name);
  name[259] = 0;
  // Stays 0 when there is no g_pOV4 or no storage object for the current document.
  double residual = 0.0;
  if (g_pOV4)
    if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(acDocManagerPtr()->curDocument(), FALSE)) {
      residual = storage->GetTargetResidual();
      // The storage object is handed over open and has to be closed here.
      storage->close();
    }
  COv3Environment* environment = m_pDoc->Environment();
  // Fixed at four decimals, while g15 below gives up to 15 significant digits without trailing
  // zeros: 2.0 is written as "2" and 0.85 as "0.85".
  const auto f4 = [](double v) { return number("%.4f", v); };
  const auto g15 = [](double v) { return number("%.15g", v); };
  // The names are the keys ReadRenderSection looks up, so a change is needed on both sides.
  // ASPECT, SHADOWS and ACAD are constants that the reader does not pick up.
  const std::pair<const char16_t*, std::u16string> values[] = {
      {u"FLAGS", integer(m_pView->RaytraceFlags())},
      {u"PROJECTION", integer(m_pView->Projection())},
      {u"ASPECT", g15(2.0)},
      {u"QUALITY", integer(m_pView->QualityLevel())},
      {u"REFLECTIONS", integer(m_pView->MaxReflectionBounces())},
      {u"REFRACTIONS", integer(m_pView->MaxRefractionBounces())},
      {u"NOISE", f4(m_pView->Jitter())},
      {u"SHADOWS", g15(0.85)},
      {u"FOCAL DISTANCE", g15(m_pView->FocalDistance())},
      {u"FSTOP", f4(m_pView->FStop())},
      {u"ACAD", integer(0)},
      {u"AUTOSAVE", integer(m_pDoc->AutosaveMode())},
      {u"FILENAME", std::u16string(name)},
      {u"RENDER METHOD", integer(m_pDoc->RenderMethod())},
      {u"ALPHA CHANNEL", integer(environment ? environment->AlphaChannelOn() : 0)},
      {u"DISTANCE CHANNEL", integer(m_pView->DistanceBuffer())},
      {u"MATERIAL CHANNEL", integer(m_pView->MaterialIdBuffer())},
      {u"TARGET RESIDUAL", g15(residual)},
      {u"STEPS", integer(m_pDoc->Step())},
      {u"COLOR BLEED", f4(m_pDoc->ColorBleed())},
      {u"REFLECTION SAMPLES", integer(m_pView->ReflectionSamples())},
      {u"REFLECTION JITTER", f4(m_pView->ReflectionJitter())},
      {u"REFRACTION SAMPLES", integer(m_pView->RefractionSamples())},
      {u"REFRACTION JITTER", f4(m_pView->RefractionJitter())}};
  // The one entry with two numbers, parted by a tab, such as "RES=800", tab, "600".
  std::u16string body = u"RES=" + integer(width) + u"\t" + integer(height) + u"\n";
  // The last pair gets no line feed, so "#END" follows its value directly.
  for (size_t i = 0; i < std::size(values); ++i)
    body += std::u16string(values[i].first) + u"=" + values[i].second + (i + 1 < std::size(values) ? u"\n" : u"");
  write_text(file, kRender);
  write_text(file, body.c_str());
  write_text(file, kEnd);
  return 1;
}

int COV4SchemeFileParsing::ReadRenderSection(const WCHAR* buffer, int byteCount) {
  if (!m_pDoc || !m_pView) return 0;
  std::u16string body;
  if (!section_body(buffer, byteCount, kRender, body)) return 0;
  // Looks values up by name, so the order of the lines is free and unknown names do no harm.
  CNKTNamedValueString pairs(CNKTString(body.c_str()), '=');
  // False for a missing or empty value, which leaves the current setting alone. "0" is not empty,
  // so a zero is applied.
  const auto value = [&](const WCHAR* name, CNKTString& out) {
    out = pairs.GetValue(CNKTString(name)).AsString();
    return !out.IsEmpty();
  };
  CNKTString v;
  if (value(u"RES", v)) {
    const std::vector<CNKTString> size = fields_of<CNKTTabDelimitedString>(v.Wide());
    // Anything but exactly two numbers leaves the resolution as it is.
    if (size.size() == 2) m_pView->SetResolution(whole(size[0]), whole(size[1]));
  }
  if (value(u"FLAGS", v)) m_pView->SetRaytraceFlags(whole(v));
  if (value(u"PROJECTION", v)) m_pView->SetProjection(whole(v));
  if (value(u"QUALITY", v)) m_pView->SetQualityLevel(whole(v));
  if (value(u"REFLECTIONS", v)) m_pView->SetMaxReflectionBounces(whole(v));
  if (value(u"REFRACTIONS", v)) m_pView->SetMaxRefractionBounces(whole(v));
  if (value(u"NOISE", v)) m_pView->SetJitter(float(decimal(v)));
  if (value(u"FOCAL DISTANCE", v)) m_pView->SetFocalDistance(decimal(v));
  if (value(u"FSTOP", v)) m_pView->SetFStop(float(decimal(v)));
  if (value(u"AUTOSAVE", v)) m_pDoc->SetAutosaveMode(whole(v));
  if (value(u"FILENAME", v)) m_pDoc->SetAutosaveName(v.Wide());
  if (value(u"RENDER METHOD", v)) m_pDoc->SetRenderMethod(whole(v));
  if (value(u"ALPHA CHANNEL", v))
    if (COv3Environment* environment = m_pDoc->Environment()) environment->SetAlphaChannelOn(whole(v));
  if (value(u"DISTANCE CHANNEL", v)) m_pView->SetDistanceBuffer(whole(v));
  if (value(u"MATERIAL CHANNEL", v)) m_pView->SetMaterialIdBuffer(whole(v));
  if (value(u"TARGET RESIDUAL", v) && g_pOV4) {
    CAcadDocLock lock;
    // Without the lock the storage object is not fetched, and the residual alone is skipped; the
    // settings after it are still read.
    COV4DocumentStorage* storage = lock.Failed() ? nullptr : g_pOV4->GetDocumentStorageObject(acDocManagerPtr()->curDocument(), FALSE);
    if (storage) {
      // The value is set only once the object is open for writing. The close below runs in either
      // case, because the object is open even if the upgrade failed.
      if (storage->upgradeOpen() == Acad::eOk) storage->SetTargetResidual(decimal(v));
      storage->close();
    }
  }
  if (value(u"STEPS", v)) m_pDoc->SetStep(whole(v));
  if (value(u"COLOR BLEED", v)) m_pDoc->SetColorBleed(float(decimal(v)));
  if (value(u"REFLECTION SAMPLES", v)) m_pView->SetReflectionSamples(whole(v));
  if (value(u"REFLECTION JITTER", v)) m_pView->SetReflectionJitter(float(decimal(v)));
  if (value(u"REFRACTION SAMPLES", v)) m_pView->SetRefractionSamples(whole(v));
  if (value(u"REFRACTION JITTER", v)) m_pView->SetRefractionJitter(float(decimal(v)));
  return 1;
}

// ---- Lights and plants -------------------------------------------------------------------------

int COV4SchemeFileParsing::WriteLightingSection(HANDLE file) {
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  COv3Sun* sun = m_pDoc->Sun();
  // The first line is the sun's state, and a missing sun is written as OFF.
  std::u16string body = sun && sun->On() ? u"ON\n" : u"OFF\n";
  for (AcDbObjectId id : listed_objects(OV4ManagerKind::Lighting)) {
    COV4Light light(doc);
    // A light that does not load gets no line, so reading the file back leaves it untouched.
    if (light.Load(&id) < 1) continue;
    // Two tabs follow the handle. fields_of drops the empty field between them, so the reader sees
    // handle 0, state 1, "D" 2, watts 3, lumens 4 and candelas 5.
    body += std::u16string(LPCWSTR(GetHandleString(id))) + u"\t" + (light.On() ? u"\tON\t" : u"\tOFF\t") + u"D\t" +
            number("%.6f", light.OutputInWatts(light.LampType())) + u"\t" + number("%.6f", light.OutputInLumens()) + u"\t" +
            number("%.6f", light.OutputInMaxCandelas()) + u"\n";
  }
  write_text(file, kLights);
  write_text(file, body.c_str());
  write_text(file, kEnd);
  return 1;
}

int COV4SchemeFileParsing::ReadLightingSection(const WCHAR* buffer, int byteCount) {
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  std::u16string body;
  if (!section_body(buffer, byteCount, kLights, body)) return 0;
  const std::vector<CNKTString> lines = fields_of<CNKTLFDelimitedString>(body);
  // An empty section has no line for the sun either, so nothing is changed.
  if (lines.empty()) return 0;
  if (COv3Sun* sun = m_pDoc->Sun()) sun->SetOn(is_on(lines[0]) ? 1 : 0);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<CNKTString> f = fields_of<CNKTTabDelimitedString>(lines[i].Wide());
    if (f.empty()) continue;
    AcDbObjectId id = GetObjectIdFromHandle(f[0].Wide());
    // Lights are matched by handle. A line whose handle gives no entity here is skipped and the
    // rest still apply.
    if (id.isNull()) continue;
    COV4Light light(doc);
    if (light.Load(&id) < 1) continue;
    // Fields may be missing from the end of a line; a value not given is not set. Field 2, the
    // "D", is not looked at.
    if (f.size() > 1) light.SetOn(is_on(f[1]) ? 1 : 0);
    if (f.size() > 3) light.SetOutputInWatts(float(decimal(f[3])), 1);
    if (f.size() > 4) light.SetOutputInLumens(float(decimal(f[4])));
    if (f.size() > 5) light.SetOutputInMaxCandelas(float(decimal(f[5])));
    // Comes last so that one store carries all the values set above.
    light.Store(&id);
  }
  return 1;
}

int COV4SchemeFileParsing::WritePlantSection(HANDLE file) {
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  std::u16string body;
  for (AcDbObjectId id : listed_objects(OV4ManagerKind::Planting)) {
    COV4PlantInstance plant(doc);
    if (plant.Load(&id) < 1) continue;
    // 2 is written as M, 3 as H and every other level as L. ReadPlantSection turns L into 1, so a
    // level outside 1 to 3 does not come back as itself.
    const int lod = plant.LOD();
    body += std::u16string(LPCWSTR(GetHandleString(id))) + (plant.IsOn() ? u"\tON\t" : u"\tOFF\t") +
            (lod == 2 ? u"M\n" : lod == 3 ? u"H\n" : u"L\n");
  }
  write_text(file, kPlants);
  write_text(file, body.c_str());
  write_text(file, kEnd);
  return 1;
}

int COV4SchemeFileParsing::ReadPlantSection(const WCHAR* buffer, int byteCount) {
  COV4Doc* doc = dynamic_cast<COV4Doc*>(m_pDoc);
  if (!doc || !m_pView) return 0;
  std::u16string body;
  if (!section_body(buffer, byteCount, kPlants, body)) return 0;
  // Every line is a plant; unlike in the lights section there is no leading line for the sun.
  for (const CNKTString& line : fields_of<CNKTLFDelimitedString>(body)) {
    const std::vector<CNKTString> f = fields_of<CNKTTabDelimitedString>(line.Wide());
    if (f.empty()) continue;
    AcDbObjectId id = GetObjectIdFromHandle(f[0].Wide());
    if (id.isNull()) continue;
    COV4PlantInstance plant(doc);
    if (plant.Load(&id) < 1) continue;
    // A line with a handle alone changes neither state nor level, and one without a third field
    // keeps the level.
    if (f.size() > 1) plant.SetOn(is_on(f[1]) ? TRUE : FALSE);
    if (f.size() > 2) plant.SetLOD(f[2] == CNKTString(u"M") ? 2 : f[2] == CNKTString(u"H") ? 3 : 1);
    plant.Store(&id, 0);
  }
  return 1;
}

// ---- The load options ---------------------------------------------------------------------------

namespace {

// The check boxes and the sections they stand for.
constexpr struct {
  // The entries must stay in the order render settings, exposure, materials, environment, lights,
  // plants. The dialog's methods build arrays of their members in that order and pair them with
  // this table by index.
  int control;
  int bit;
} kOptions[] = {{8314, OV4_SCHEME_RENDER},    {4339, OV4_SCHEME_EXPOSURE}, {4335, OV4_SCHEME_MATERIALS},
                {4336, OV4_SCHEME_ENVIRONMENT}, {4337, OV4_SCHEME_LIGHTS}, {4338, OV4_SCHEME_PLANTS}};

}  // namespace

COV4LoadSchemeOptionsDlg::COV4LoadSchemeOptionsDlg(CWnd* parent) : COV4Dialog(12108, parent) {}

COV4LoadSchemeOptionsDlg::~COV4LoadSchemeOptionsDlg() = default;

// The base call comes first, and then the boxes are set from the members, so values given before
// the dialog opens become its initial state.
BOOL COV4LoadSchemeOptionsDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  const BOOL states[] = {m_bRenderSettings, m_bExposure, m_bMaterials, m_bEnvironment, m_bLights, m_bPlants};
  for (size_t i = 0; i < std::size(kOptions); ++i)
    ::CheckDlgButton(m_hWnd, kOptions[i].control, states[i] ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// Copies the boxes into the members before the base call closes the dialog, while the controls
// still exist. This happens on OK alone.
void COV4LoadSchemeOptionsDlg::OnOK() {
  BOOL* states[] = {&m_bRenderSettings, &m_bExposure, &m_bMaterials, &m_bEnvironment, &m_bLights, &m_bPlants};
  for (size_t i = 0; i < std::size(kOptions); ++i)
    *states[i] = ::IsDlgButtonChecked(m_hWnd, kOptions[i].control) == BST_CHECKED;
  COV4Dialog::OnOK();
}

void COV4LoadSchemeOptionsDlg::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_schemes")); }

// Works from the members and not from the controls, so it can be called after the dialog has
// closed. Exposure and lights ticked give OV4_SCHEME_EXPOSURE | OV4_SCHEME_LIGHTS; nothing ticked
// gives 0.
int COV4LoadSchemeOptionsDlg::GetSectionMask() const {
  const BOOL states[] = {m_bRenderSettings, m_bExposure, m_bMaterials, m_bEnvironment, m_bLights, m_bPlants};
  int mask = 0;
  for (size_t i = 0; i < std::size(kOptions); ++i)
    if (states[i]) mask |= kOptions[i].bit;
  return mask;
}

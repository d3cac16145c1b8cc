// The library developer tools: dump a library's keys, dump a plant library's keys with the plants'
// names, and translate a library's keys through a translation file into a new library.
#include <cstring>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "files/library_kinds.h"
#include "ov3/library_file.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"

namespace {

// The table is a function-local static because kinds register during other files' static
// initialisation, whose order is not fixed. The first call constructs it, whichever file comes
// first.
std::vector<const OvLibraryKind*>& kinds() {
  static std::vector<const OvLibraryKind*> table;
  return table;
}

// The folder the tools' file dialogs open in: the support folder without its final backslash.
WCHAR g_tools_dir[MAX_PATH];

// Filled on the first call that finds the support folder set, then reused. Until then it returns
// an empty string and tries again next time.
const WCHAR* tools_dir() {
  if (!g_tools_dir[0] && ov_support_dir[0]) {
    lstrcpynW(g_tools_dir, ov_support_dir, MAX_PATH);
    size_t length = u16len(g_tools_dir);
    if (length && g_tools_dir[length - 1] == u'\\') g_tools_dir[length - 1] = 0;
  }
  return g_tools_dir;
}

// The path buffer must hold MAX_PATH units. It is emptied first because the dialog reads it as the
// initial file name. The filter needs two closing nulls: one written in the literal, one its own
// terminator.
bool choose_file(HWND owner, const WCHAR* title, const WCHAR* filter, const WCHAR* folder, WCHAR* path) {
  path[0] = 0;
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
  return ov_GetOpenFileName(&dialog) && path[0];
}

// Writes each unit low byte first, so "A" goes out as 41 00. A short write counts as failure.
bool write_units(HANDLE file, const WCHAR* text, size_t units) {
  std::vector<BYTE> bytes(units * 2);
  for (size_t i = 0; i < units; ++i) {
    bytes[2 * i] = BYTE(text[i]);
    bytes[2 * i + 1] = BYTE(text[i] >> 8);
  }
  DWORD put = 0;
  return WriteFile(file, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
}

struct DumpState {
  HANDLE output;
  const OvLibraryKind* describer;
};

// Called by the in-order read for a key. The line break goes before the key, so the first line of
// the dump is empty and the last has no ending; the translate tool skips an empty line.
int dump_key(HANDLE library, void* user, const WCHAR* key) {
  auto* state = static_cast<DumpState*>(user);
  if (!write_units(state->output, u"\r\n", 2) || !write_units(state->output, key, u16len(key))) return 0;
  WCHAR text[1024];
  if (state->describer && state->describer->describe && state->describer->describe(library, key, text, 1024) &&
      text[0]) {
    if (!write_units(state->output, u"\t", 1) || !write_units(state->output, text, u16len(text))) return 0;
  }
  return 1;
}

int dump(HWND owner, const WCHAR* filter, const OvLibraryKind* describer) {
  WCHAR path[MAX_PATH];
  if (!choose_file(owner, u"Select Library", filter, tools_dir(), path)) return 0;
  size_t length = u16len(path);
  if (length < 4) return 0;
  HANDLE library = ov_libfile_open(path, GENERIC_READ, 0, OPEN_EXISTING);
  if (library == INVALID_HANDLE_VALUE) return 0;
  // The library path with its last four characters replaced by "uni".
  WCHAR out_path[MAX_PATH];
  // The count includes the terminator, hence the + 1. "C:\lib\a.mlib" has 13 characters, so 9 are
  // copied, giving "C:\lib\a." with its dot kept, and the result is "C:\lib\a.uni". The length
  // test above keeps the count from going negative.
  lstrcpynW(out_path, path, int(length - 4 + 1));
  u16cat_s(out_path, MAX_PATH, u"uni");
  HANDLE output = ov_CreateFile(out_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    CloseHandle(library);
    return 0;
  }
  int result = 0;
  DumpState state{output, describer};
  // The byte order mark takes up the two bytes that the translate tool skips when it reads such a
  // file.
  if (write_units(output, u"\xFEFF", 1)) {
    DWORD root = ov_file_get_offset(library, OV_LIBFILE_AT_ROOT);
    result = ov_libfile_in_order_read(library, &state, root, u"", dump_key);
  }
  CloseHandle(output);
  CloseHandle(library);
  return result;
}

// A token of a translation line: delimited by tab, CR or LF; a quoted token loses its quotes and
// its doubled quotes become single ones.
std::u16string take_token(const std::u16string& line, size_t* at) {
  // The cursor moves past the delimiter but stops at the end of the line, where further calls
  // return empty tokens. "A\tB\r\n" gives "A" then "B"; "A\r\n" gives "A" then an empty token,
  // since the LF directly follows the CR.
  size_t start = *at;
  size_t end = line.find_first_of(u"\t\r\n", start);
  if (end == std::u16string::npos) end = line.size();
  *at = end < line.size() ? end + 1 : end;
  std::u16string token = line.substr(start, end - start);
  if (!token.empty() && token[0] == u'"') {
    token = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::u16string();
    // A single remaining character has no pair to collapse. Otherwise the second quote of each
    // pair is skipped: a ""b"" becomes a "b".
    if (token.size() != 1) {
      std::u16string plain;
      for (size_t i = 0; i < token.size(); ++i) {
        plain += token[i];
        if (token[i] == u'"' && i + 1 < token.size() && token[i + 1] == u'"') ++i;
      }
      token = plain;
    }
  }
  return token;
}

// Translation files are small text files; a larger one is not a translation file.
constexpr DWORD kMaxTranslationBytes = 64u << 20;

}  // namespace

// The table keeps the pointer itself, so the kind must outlive every lookup.
bool ov_register_library_kind(const OvLibraryKind* kind) {
  kinds().push_back(kind);
  return true;
}

// Case is ignored, and the first kind registered for an extension wins. A null extension gives
// null.
const OvLibraryKind* ov_find_library_kind(const WCHAR* extension) {
  if (!extension) return nullptr;
  for (const OvLibraryKind* kind : kinds())
    if (u16icmp(kind->extension, extension) == 0) return kind;
  return nullptr;
}

OV3_API int ov_libfile_dump(HWND owner) { return dump(owner, u"Library File\0*.mlib;*.plib;*.llib\0", nullptr); }

// If no plant kind is registered the lookup gives null, and the dump lists keys alone.
OV3_API int ov_plantlib_dump(HWND owner) {
  return dump(owner, u"Plant Library\0*.plib\0", ov_find_library_kind(u".plib"));
}

OV3_API int ov_libfile_translate(HWND owner) {
  WCHAR library_path[MAX_PATH];
  if (!choose_file(owner, u"Select Library", u"Library File\0*.mlib;*.plib;*.llib\0", tools_dir(), library_path))
    return 0;
  const WCHAR* extension = nullptr;
  // A separator resets the extension, so a dot in a folder name does not count: "d:\a.b\x.plib"
  // gives ".plib", "d:\a.b\x" gives null and therefore no kind.
  for (const WCHAR* p = library_path; *p; ++p) {
    if (*p == u'.') extension = p;
    if (*p == u'\\' || *p == u'/') extension = nullptr;
  }
  const OvLibraryKind* kind = ov_find_library_kind(extension);
  HANDLE library = ov_libfile_open(library_path, GENERIC_READ, 0, OPEN_EXISTING);
  if (library == INVALID_HANDLE_VALUE) return 0;
  WCHAR translation_path[MAX_PATH];
  if (!choose_file(owner, u"Select Translation File", u"Translation File\0*.uni\0", u"d:\\ov3_work\\translation",
                   translation_path) ||
      !kind || u16len(translation_path) < 4) {
    CloseHandle(library);
    return 0;
  }
  WCHAR out_path[MAX_PATH];
  // Here the four characters cut are ".uni", dot included, since the kind's extension brings its
  // own: "names.uni" becomes "names_translated.plib" for a plant library.
  lstrcpynW(out_path, translation_path, int(u16len(translation_path) - 4 + 1));
  if (u16cat_s(out_path, MAX_PATH, u"_translated") != 0 || u16cat_s(out_path, MAX_PATH, kind->extension) != 0) {
    CloseHandle(library);
    return 0;
  }
  HANDLE translation = ov_CreateFile(translation_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (translation == INVALID_HANDLE_VALUE) {
    CloseHandle(library);
    return 0;
  }
  HANDLE output = kind->open(out_path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (output == INVALID_HANDLE_VALUE) {
    CloseHandle(translation);
    CloseHandle(library);
    return 0;
  }

  DWORD high = 0;
  DWORD bytes = GetFileSize(translation, &high);
  std::vector<BYTE> data;
  // A file that fails this test leaves the data empty, so the loops below do nothing and no
  // records are copied.
  if (!high && bytes != INVALID_FILE_SIZE && bytes <= kMaxTranslationBytes) {
    data.resize(bytes);
    DWORD got = 0;
    if (!ReadFile(translation, data.data(), bytes, &got, nullptr)) got = 0;
    data.resize(got);
  }
  // UTF-16 units after the first two bytes, line by line, at most 511 characters a line.
  std::u16string text;
  // The i + 1 bound drops an odd last byte and copes with files shorter than the mark.
  for (size_t i = 2; i + 1 < data.size(); i += 2) text += WCHAR(data[i] | (data[i + 1] << 8));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    // The cut applies only to this line's text. The next start comes from the line break found, so
    // the rest of an overlong line is dropped, not read as another line.
    std::u16string line = text.substr(at, std::min<size_t>(end + 1 - at, 511));
    at = end + 1;
    size_t cursor = 0;
    std::u16string old_key = take_token(line, &cursor);
    std::u16string new_key = take_token(line, &cursor);
    // Both keys are needed, so a line without a translation leaves its record out of the new
    // library.
    if (old_key.empty() || new_key.empty()) continue;
    kind->translate(library, output, old_key.c_str(), new_key.c_str());
  }
  CloseHandle(output);
  CloseHandle(translation);
  CloseHandle(library);
  return 1;
}

// Modules on dlopen/dlsym, and the one resolver from a module name to the file built here.
#include "text/ascii_case.h"
#include "win32/dllmain.h"
#include "win32/layered.h"
#include "win32/modules.h"
#include "win32/module_record.h"
#include "win32/paths.h"
#include "win32/text.h"

#include "handles.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using ovw::ascii_lower;

namespace {

using namespace ovw;

struct ModuleObj : Object {
  ModuleObj() : Object(ObjKind::Module) {}
  void* dl = nullptr;
  std::string path;
  int refs = 0;         // LoadLibrary references, each holding one dlopen reference
  bool pinned = false;  // the program, or a module found in the process: never unloaded here
  bool attached = false;  // its entry saw the process attach, so it sees the detach
};

// A module's entry: its own export "DllMain", called with the process attach and detach.
using DllEntry = BOOL (*)(HINSTANCE, DWORD, LPVOID);
DllEntry entry_of(void* dl) {
  void* sym = dlsym(dl, "DllMain");
  if (!sym) return nullptr;
  // Only the module's own entry, never one of a library it uses.
  struct link_map* own = nullptr;
  struct link_map* found = nullptr;
  Dl_info info;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || dladdr1(sym, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 ||
      found != own)
    return nullptr;
  return reinterpret_cast<DllEntry>(sym);
}

// Recursive: a module's constructors may load or look up modules while it is being loaded.
std::recursive_mutex& modules_lock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}
std::map<void*, uintptr_t>& by_dl() {
  static auto* m = new std::map<void*, uintptr_t>;
  return *m;
}
std::map<std::string, std::u16string>& aliases() {  // by lower-case stem
  // Modules the system loads by a name of the platform or of an outside vendor that are stood in
  // for by a module of ours: the debug-help library is the window layer's own, the content
  // vendor's JPEG and filter-host libraries are its decompression library.
  static auto* m = new std::map<std::string, std::u16string>{
      {"dbghelp", u"ovwin32"}, {"rpcjpeg", u"RPCdcmp"}, {"rpcfilterhost", u"RPCdcmp"}};
  return *m;
}

std::vector<ovw::ModuleLoad>& load_record() {
  static auto* v = new std::vector<ovw::ModuleLoad>;
  return *v;
}

bool is_file(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

std::string program_path() {
  static const std::string path = real_path("/proc/self/exe");
  return path;
}

std::string dir_of(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : p.substr(0, slash));
}

std::string base_of(const std::string& p) {
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

struct ModuleName {
  std::u16string folder;  // Windows folder part, empty for a bare name
  std::string stem;
  std::string ext;  // as given, without the dot; empty when there is none
};

ModuleName split(const std::u16string& name) {
  ModuleName n;
  size_t sep = name.find_last_of(u"\\/");
  std::u16string file = name;
  if (sep != std::u16string::npos) {
    n.folder = name.substr(0, sep + 1);
    file = name.substr(sep + 1);
  }
  std::string f = utf16_to_utf8(file);
  size_t dot = f.rfind('.');
  if (dot == std::string::npos) {
    n.stem = f;
  } else {
    n.stem = f.substr(0, dot);
    n.ext = f.substr(dot + 1);
  }
  return n;
}

void apply_alias(ModuleName& n) {
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  auto it = aliases().find(ascii_lower(n.stem));
  if (it == aliases().end()) return;
  ModuleName to = split(it->second);
  n.stem = to.stem;
  if (!to.ext.empty()) n.ext = to.ext;
}

// The file name a module name stands for here.
std::string file_name_of(const ModuleName& n) {
  std::string ext = ascii_lower(n.ext);
  if (ext.empty() || ext == "dll" || ext == "arx" || ext == "dbx") return "lib" + n.stem + ".so";
  if (ext == "exe") return n.stem;
  return n.stem + "." + n.ext;
}

// The file in folder whose name is fileName without regard to case (the exact name first).
std::string find_in_folder(const std::string& folder, const std::string& fileName) {
  std::string exact = folder + "/" + fileName;
  if (is_file(exact)) return exact;
  std::vector<std::string> matches;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, fileName.c_str()) == 0) matches.push_back(e->d_name);
    closedir(d);
  }
  std::sort(matches.begin(), matches.end());  // the same pick on every run
  for (auto& m : matches)
    if (is_file(folder + "/" + m)) return folder + "/" + m;
  return {};
}

std::vector<std::string> search_folders() {
  std::vector<std::string> folders{dir_of(program_path())};
  if (const char* env = std::getenv("OV_MODULE_PATH")) {
    std::string s = env;
    size_t start = 0;
    while (start <= s.size()) {
      size_t end = s.find(':', start);
      if (end == std::string::npos) end = s.size();
      if (end > start) folders.push_back(s.substr(start, end - start));
      start = end + 1;
    }
  }
  return folders;
}

std::shared_ptr<ModuleObj> module_of(HMODULE h) {
  auto m = handle_get<ModuleObj>(h, ObjKind::Module);
  if (!m) SetLastError(ERROR_INVALID_HANDLE);
  return m;
}

// The handle of the record for dl, made (pinned, holding the reference dl came with) when there is
// none yet. Under modules_lock().
uintptr_t pinned_record(void* dl, const std::string& path) {
  auto it = by_dl().find(dl);
  if (it != by_dl().end()) {
    dlclose(dl);  // the record already holds its references
    return it->second;
  }
  auto m = std::make_shared<ModuleObj>();
  m->dl = dl;
  m->path = path;
  m->pinned = true;
  uintptr_t h = handle_insert(m);
  if (h) by_dl()[dl] = h;
  return h;
}

HMODULE program_module() {
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  static uintptr_t h = pinned_record(dlopen(nullptr, RTLD_NOW), program_path());
  return handle_of<HMODULE>(h);
}

// The paths of the shared objects in the process (the program as its own path).
std::vector<std::string> loaded_objects() {
  std::vector<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* v = static_cast<std::vector<std::string>*>(data);
        if (info->dlpi_name && *info->dlpi_name) v->push_back(info->dlpi_name);
        return 0;
      },
      &out);
  return out;
}

}  // namespace

std::string ovw::module_resolve(LPCWSTR name) {
  if (!name || !*name) return {};
  ModuleName n = split(name);
  apply_alias(n);
  if (n.stem.empty()) return {};
  // A system without layered windows: their module is not there.
  if (ascii_lower(n.stem) == "user32" && !ovw::layered_windows_available()) return {};
  std::string fileName = file_name_of(n);
  if (!n.folder.empty()) {
    std::string folder = ovw_host_path(n.folder);
    if (folder.empty()) return {};
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string found = find_in_folder(folder, fileName);
    // A file that carries the module's own name (an icon library copied in as "icons.dll") is
    // that module too, as the platform would load it.
    if (found.empty() && !n.ext.empty()) found = find_in_folder(folder, n.stem + "." + n.ext);
    return found;
  }
  for (const std::string& folder : search_folders()) {
    std::string found = find_in_folder(folder, fileName);
    if (!found.empty()) return found;
  }
  return {};
}

void ovw::module_add_alias(LPCWSTR oldName, LPCWSTR newName) {
  if (!oldName || !newName) return;
  ModuleName n = split(oldName);
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  aliases()[ascii_lower(n.stem)] = newName;
}

HMODULE LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

namespace {

// The libraries an ELF module names as its needs (DT_NEEDED), read from its file; empty when the
// file is not a 64-bit little-endian ELF module or its dynamic section does not lie inside it.
std::vector<std::string> needed_libraries(const std::string& path) {
  std::vector<std::string> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::vector<unsigned char> file;
  unsigned char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && file.size() < (size_t(64) << 20);)
    file.insert(file.end(), chunk, chunk + n);
  std::fclose(f);
  auto fits = [&](uint64_t at, uint64_t n) { return at <= file.size() && n <= file.size() - at; };
  if (!fits(0, sizeof(Elf64_Ehdr))) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_phentsize != sizeof(Elf64_Phdr) ||
      !fits(eh.e_phoff, uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr)))
    return out;
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  std::memcpy(ph.data(), file.data() + eh.e_phoff, ph.size() * sizeof(Elf64_Phdr));
  auto offset_of = [&](uint64_t address, uint64_t& offset) {
    for (const Elf64_Phdr& p : ph)
      if (p.p_type == PT_LOAD && address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz) {
        offset = p.p_offset + (address - p.p_vaddr);
        return true;
      }
    return false;
  };
  for (const Elf64_Phdr& p : ph) {
    if (p.p_type != PT_DYNAMIC || !fits(p.p_offset, p.p_filesz)) continue;
    const size_t count = p.p_filesz / sizeof(Elf64_Dyn);
    std::vector<Elf64_Dyn> dyn(count);
    std::memcpy(dyn.data(), file.data() + p.p_offset, count * sizeof(Elf64_Dyn));
    uint64_t strtab = 0;
    for (const Elf64_Dyn& d : dyn)
      if (d.d_tag == DT_STRTAB && !offset_of(d.d_un.d_ptr, strtab)) return out;
    if (!strtab) return out;
    for (const Elf64_Dyn& d : dyn) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_NEEDED || !fits(strtab + d.d_un.d_val, 1)) continue;
      const char* name = reinterpret_cast<const char*>(file.data() + strtab + d.d_un.d_val);
      out.emplace_back(name, strnlen(name, file.size() - size_t(strtab + d.d_un.d_val)));
    }
  }
  return out;
}

}  // namespace

HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 1), u'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
  return LoadLibraryExW(wide.c_str(), reserved, flags);
}

namespace {
HMODULE load_module(LPCWSTR name, HANDLE, DWORD flags);
}  // namespace

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE h = load_module(name, reserved, flags);
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  load_record().push_back({name, h != nullptr});
  return h;
}

std::vector<ovw::ModuleLoad> ovw::module_load_record() {
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  return load_record();
}

void ovw::module_load_record_clear() {
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  load_record().clear();
}

namespace {

HMODULE load_module(LPCWSTR name, HANDLE, DWORD flags) {
  std::string path = real_path(module_resolve(name));
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  // With the altered search path the libraries the module needs are taken from its own folder
  // first: those found there are loaded before it, so that its needs resolve to them.
  std::vector<void*> preloaded;
  if (flags & LOAD_WITH_ALTERED_SEARCH_PATH) {
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (const std::string& needed : needed_libraries(path)) {
      struct stat st;
      const std::string beside = folder + needed;
      if (needed.find('/') == std::string::npos && stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        if (void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) preloaded.push_back(h);
    }
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The module now holds what it needs itself.
  for (void* h : preloaded) dlclose(h);
  if (!dl) {
    const char* why = dlerror();
    // A library it needs is missing (as the platform reports it), or the file is no module.
    bool missing = why && std::strstr(why, "cannot open shared object file");
    SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto it = by_dl().find(dl);
  if (it != by_dl().end()) {
    auto m = handle_get<ModuleObj>(reinterpret_cast<void*>(it->second), ObjKind::Module);
    ++m->refs;
    return handle_of<HMODULE>(it->second);
  }
  auto m = std::make_shared<ModuleObj>();
  m->dl = dl;
  m->path = path;
  m->refs = 1;
  uintptr_t h = handle_insert(m);
  if (!h) {
    dlclose(dl);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  by_dl()[dl] = h;
  // The module's entry sees the process attach; a module that refuses it is not loaded.
  if (!(flags & LOAD_LIBRARY_AS_DATAFILE)) {
    if (DllEntry entry = entry_of(dl); entry && !entry(handle_of<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr)) {
      by_dl().erase(dl);
      handle_remove(h);
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    m->attached = true;
  }
  return handle_of<HMODULE>(h);
}

}  // namespace

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  auto m = module_of(module);
  if (!m) return FALSE;
  if (m->refs == 0) return TRUE;  // the program or a module this layer did not load
  --m->refs;
  void* dl = m->dl;
  if (m->refs == 0 && m->attached)
    if (DllEntry entry = entry_of(dl)) entry(module, DLL_PROCESS_DETACH, nullptr);
  if (m->refs == 0 && !m->pinned) {
    by_dl().erase(dl);
    handle_remove(reinterpret_cast<uintptr_t>(module));
  }
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  auto m = module_of(module ? module : program_module());
  if (!m) return nullptr;
  dlerror();
  void* sym = dlsym(m->dl, name);
  // dlsym also searches the libraries the module uses; the platform finds only the module's own.
  struct link_map* own = nullptr;
  struct link_map* found = nullptr;
  Dl_info info;
  if (sym && dlinfo(m->dl, RTLD_DI_LINKMAP, &own) == 0 &&
      dladdr1(sym, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) != 0 && found == own)
    return reinterpret_cast<FARPROC>(sym);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return program_module();
  ModuleName n = split(name);
  apply_alias(n);
  std::string wanted;  // a full path when the name has a folder, else a file name
  if (!n.folder.empty()) {
    wanted = real_path(ovw::module_resolve(name));
    if (wanted.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  } else {
    wanted = file_name_of(n);
  }
  auto matches = [&](const std::string& path) {
    if (!n.folder.empty()) return real_path(path) == wanted;
    return strcasecmp(base_of(path).c_str(), wanted.c_str()) == 0;
  };
  if (matches(program_path())) return program_module();
  std::lock_guard<std::recursive_mutex> lk(modules_lock());
  for (const std::string& path : loaded_objects()) {
    if (!matches(path)) continue;
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) continue;
    uintptr_t h = pinned_record(dl, real_path(path));
    if (h) return handle_of<HMODULE>(h);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  auto m = module_of(module ? module : program_module());
  if (!m) return 0;
  std::u16string path = ovw_windows_path(m->path);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return DWORD(path.size());
  }
  std::copy(path.begin(), path.begin() + (size - 1), buffer);
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
  // No thread notifications are sent to modules here; the call only checks its module.
  return module_of(module) ? TRUE : FALSE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(ansi_to_utf16(name).c_str());
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  WCHAR wide[1024];
  if (!GetModuleFileNameW(module, wide, 1024)) return 0;
  const std::string a = utf16_to_ansi(wide);
  if (!buffer || !size) return 0;
  const size_t n = std::min<size_t>(a.size(), size - 1);
  std::memcpy(buffer, a.data(), n);
  buffer[n] = 0;
  if (n < a.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return DWORD(n);
}

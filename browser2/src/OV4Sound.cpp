// The plug-in's sound effects.
#include <browser2/OV4.h>
#include <browser2/OV4Sound.h>
#include <browser2/Utility.h>

#include <nkt/registry.h>
#include <win32/mmsystem.h>

#include <iterator>

namespace {

// Plays the plug-in's effects by kind number, where the kind picks a table row naming the registry
// value for the file, the fallback file and the on/off switch. The numbered PlayOV4Sound checks
// the switch, resolves the path through GetSoundFile and passes it to the overload that plays it.
// A file value that is missing or empty is replaced by the default path, which is also written
// back to the registry for later lookups.
struct SoundKind {
  const WCHAR* fileValue;
  const WCHAR* defaultFile;
  const WCHAR* switchValue;
};
// The kind is the index into this table, so the row order must not change. Rows 1 to 3 share one
// switch, and rows 1 and 3 are identical.
const SoundKind kKinds[] = {{u"RenderCompleteSound", u"ding.wav", u"UseRenderFinishedSound"},
                            {u"AttachSound", u"stapler.wav", u"UseDroppingSounds"},
                            {u"DropSound", u"plonk.wav", u"UseDroppingSounds"},
                            {u"AttachSound", u"stapler.wav", u"UseDroppingSounds"}};

const SoundKind* kind_of(int kind) { return kind >= 0 && kind < int(std::size(kKinds)) ? &kKinds[kind] : nullptr; }

}  // namespace

void COV4Sound::PlayOV4Sound(int kind) {
  OV4_TRACE();
  const SoundKind* k = kind_of(kind);
  if (!k) return;
  DWORD on = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, k->switchValue, on, 1);
  if (on == 0) return;
  CString file;
  GetSoundFile(file, kind);
  PlayOV4Sound(file);
}

void COV4Sound::PlayOV4Sound(const WCHAR* file) {
  OV4_TRACE();
  if (g_pOV4 && g_pOV4->LoadedWithoutUI()) return;
  PlaySoundW(file, nullptr, SND_FILENAME | SND_ASYNC);
}

void COV4Sound::GetSoundFile(CString& out, int kind) {
  OV4_TRACE();
  out.Empty();
  CString name;
  GetRegistryKeyName(name, kind);
  if (name.IsEmpty()) return;
  CNKTString value;
  if (CNKTRegistry().ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value) && !value.IsEmpty()) {
    out = value.Wide();
    return;
  }
  GetDefaultPath(out, kind);
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, out);
}

void COV4Sound::SetSoundFile(int kind, const WCHAR* file) {
  OV4_TRACE();
  CString name;
  GetRegistryKeyName(name, kind);
  if (!name.IsEmpty()) CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, file);
}

void COV4Sound::GetRegistryKeyName(CString& out, int kind) {
  OV4_TRACE();
  const SoundKind* k = kind_of(kind);
  // An empty name marks an unknown kind; GetSoundFile and SetSoundFile test for it before they
  // touch the registry.
  out = k ? k->fileValue : u"";
}

void COV4Sound::GetDefaultPath(CString& out, int kind) {
  OV4_TRACE();
  out.Empty();
  const SoundKind* k = kind_of(kind);
  if (!k) return;
  CNKTString root;
  if (g_pOV4) root = g_pOV4->GetRootPath();
  else OV4ReadRootPath(root);
  out = root.Wide();
  out += u"\\support\\sounds\\";
  out += k->defaultFile;
}

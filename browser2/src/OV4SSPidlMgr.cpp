// Namespace item lists built from the names a user types: root, library, folders, item, as the
// namespace extension names its items, without asking the shell.
#include <browser2/OV4SSPidlMgr.h>

#include <win32/text.h>

#include <string>
#include <vector>

namespace {

const WCHAR* root_name(int contentType) {
  switch (contentType) {
    case LT_MATERIALS: return u"Materials";
    case LT_LIGHTS: return u"Lights";
    case LT_PLANTS: return u"Plants";
    default: return nullptr;
  }
}

// The primitive lights' names in the lighting root, by object type 16 to 23.
const WCHAR* const kPrimitiveLights[] = {u"Point", u"Spot", u"Rectangular Area", u"Linear",
                                         u"Parallel", u"Goniometric", u"Daylight Portal", u"Sky Dome"};

// Joins the items into one list; null when one of them is missing (all are freed).
ITEMIDLIST* join(std::vector<LPITEMIDLIST> items) {
  CPidlMgr pidls;
  LPITEMIDLIST list = nullptr;
  bool complete = true;
  for (LPITEMIDLIST item : items) {
    if (!item) {
      complete = false;
      continue;
    }
    LPITEMIDLIST joined = list ? pidls.Concatenate(list, item) : pidls.Copy(item);
    pidls.Delete(list);
    pidls.Delete(item);
    list = joined;
  }
  if (!complete) {
    pidls.Delete(list);
    return nullptr;
  }
  return list;
}

LPITEMIDLIST make(const WCHAR* text, tagMYPIDLTYPE kind, int library, tagMYOBJECTTYPE object) {
  WIN32_FIND_DATAW find{};
  return CPidlMgr().createItem(nullptr, text, kind, find, tagMYLIBRARYTYPE(library), object);
}

}  // namespace

ITEMIDLIST* OV4ContentPidlFromNames(int contentType, const WCHAR* library, const WCHAR* item) {
  const WCHAR* root = root_name(contentType);
  if (!root || !library || !*library || !item || !*item) return nullptr;
  std::vector<LPITEMIDLIST> items{make(root, PT_ROOT, contentType, OT_ROOTFOLDER),
                                  make(library, PT_FOLDER, contentType, OT_LIBRARY)};
  std::u16string rest = item;
  for (size_t slash; (slash = rest.find(u'\\')) != std::u16string::npos; rest.erase(0, slash + 1))
    if (slash > 0) items.push_back(make(rest.substr(0, slash).c_str(), PT_FOLDER, contentType, OT_FOLDER));
  if (rest.empty()) {
    for (LPITEMIDLIST i : items) CPidlMgr().Delete(i);
    return nullptr;
  }
  items.push_back(make(rest.c_str(), PT_FILE, contentType, OT_LEAF));
  return join(items);
}

ITEMIDLIST* OV4PrimitiveLightPidl(int objectType) {
  if (objectType < OT_FIRST_PRIMITIVE_LIGHT || objectType > OT_LAST_PRIMITIVE_LIGHT) return nullptr;
  return join({make(root_name(LT_LIGHTS), PT_ROOT, LT_LIGHTS, OT_ROOTFOLDER),
               make(kPrimitiveLights[objectType - OT_FIRST_PRIMITIVE_LIGHT], PT_FILE, LT_LIGHTS,
                    tagMYOBJECTTYPE(objectType))});
}

#pragma once
// The shell support library's readers of the content-library namespace's lists, and the lists the
// plug-in makes from names itself: a library item under the root of its content type, and the
// lighting root's primitive light of an object type, named as the namespace extension names its
// items. They start at the namespace's root item and are freed with COV4SSPidlMgr::Delete.
#include <browser2/PidlMgr.h>
#include <shellsupport/OV4SSPidlMgr.h>

// The root of the content type (0 materials, 1 lights, 5 plants), the library and the item's path
// inside it (folders separated by '\'); null for an empty library or item.
ITEMIDLIST* OV4ContentPidlFromNames(int contentType, const WCHAR* library, const WCHAR* item);
// The lighting root's primitive light of the object type (16 to 23); null for another type.
ITEMIDLIST* OV4PrimitiveLightPidl(int objectType);

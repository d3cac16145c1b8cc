#pragma once
// The UI plug-in as the notifier finds it at run time: by module name, its texts and a drawing's
// content usage through its exports.
#include <windows.h>

#include <string>

class AcApDocument;
class COV4ContentUsage;

// The first loaded of the plug-in's module names, or null.
HMODULE FindUIPlugInModule();
// The plug-in's text of the id, or "???" without the plug-in or its export.
std::u16string UIPlugInString(int id);
// The drawing's content usage, or null.
COV4ContentUsage* UIPlugInContentUsage(AcApDocument* document);

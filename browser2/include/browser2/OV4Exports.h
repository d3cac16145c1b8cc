#pragma once
// The functions sibling modules bind by name in the plug-in's module. Each answers null or 0 (and
// stores nothing) while the application object does not exist: before the plug-in initialises and
// after it unloaded.
#include <afxwin.h>

class AcApDocument;
class COV4API;
class COV4ContentUsage;

#define OV4_EXPORT extern "C" __attribute__((visibility("default")))

// The property API object of the application (null until it is made).
OV4_EXPORT COV4API* GetOV4API();
// The drawing rendering now; null when idle.
OV4_EXPORT AcApDocument* ExtGetCurrentlyRenderingDocument();
// The text of a string id, localized table first: a pointer into the string table (for a missing id
// the table's scratch text, which the next missing id overwrites); callers copy it.
OV4_EXPORT const WCHAR* ExtGetOV4WideString(int id);
// The same wide text: the binding modules take it as it is.
OV4_EXPORT const WCHAR* ExtGetOV4MBCSString(int id);
// The drawing's content-usage record, as ContentUsageForDocument.
OV4_EXPORT COV4ContentUsage* GetDocumentContentUsage(AcApDocument* drawing);
// The current drawing's scale type and multiplier: 1 when both were stored, 0 (nothing stored)
// without a drawing, application object, toolkit host or renderer document.
OV4_EXPORT int GetCurrentScale(int* scaleType, double* scaleMultiplier);

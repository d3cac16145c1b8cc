#pragma once
// The module's binding to the UI plug-in, the conversions between result buffers, variants and
// value types, the dialog callbacks and the trace log.
#include <dynprops.h>
#include <adscodes.h>
#include <dbmain.h>

#include <string>

class AcApDocument;

// ---- The UI plug-in ---------------------------------------------------------------------------
// The first loaded of the UI plug-in's module names; null when none is.
HMODULE OpmUiPlugIn();
// UI text of an id; "???" without the plug-in or its export.
std::u16string OpmUiText(int id);
// The drawing the plug-in is rendering; null when none or without the export.
AcApDocument* OpmRenderingDocument();
// True while the plug-in renders the current drawing.
bool OpmCurrentDocumentRendering();

// The plug-in's property interface: S_OK with a value, 1 when the property does not apply, a
// failure otherwise (E_FAIL also without the plug-in or its interface object).
long OpmGetDocumentProperty(int id, int& out);
long OpmGetDocumentProperty(int id, double& out);
long OpmGetDocumentProperty(int id, WCHAR*& out);
long OpmSetDocumentProperty(int id, int value);
long OpmSetDocumentProperty(int id, double value);
long OpmSetDocumentProperty(int id, const WCHAR* value);
long OpmGetObjectProperty(AcDbObjectId object, int id, int& out);
long OpmGetObjectProperty(AcDbObjectId object, int id, double& out);
long OpmGetObjectProperty(AcDbObjectId object, int id, WCHAR*& out);
long OpmSetObjectProperty(AcDbObjectId object, int id, int value);
long OpmSetObjectProperty(AcDbObjectId object, int id, double value);
long OpmSetObjectProperty(AcDbObjectId object, int id, const WCHAR* value);

// ---- Conversions ------------------------------------------------------------------------------
int DxfToResbuf(int valueType);
HRESULT getVariantFromResbuf(const resbuf* rb, VARIANT* out);
HRESULT getResbufFromVariant(resbuf* rb, const VARIANT* value, int valueType);

// ---- Dialog callbacks, by dialog reference 0 to 8 ---------------------------------------------
OPMDIALOGPROC OpmDialogCallback(int ref);

// ---- Refresh ------------------------------------------------------------------------------------
// With a 16-bit integer as the first AutoLISP argument of the current call, refreshes that row;
// RTNORM.
extern "C" __attribute__((visibility("default"))) int Ov4OpmRefresh();
// Refreshes the resolution-width row.
extern "C" __attribute__((visibility("default"))) bool Ov4PropertyRefresh();

// ---- Trace log ----------------------------------------------------------------------------------
void OpmReadLogSwitch();
bool OpmLogging();
void OpmTrace(const char* function, const char* sourceFile, int line);
void OpmCloseLog();
#define OPM_TRACE(function)                                               \
  do {                                                                    \
    if (OpmLogging()) OpmTrace(function, kOpmSource, __LINE__);           \
  } while (0)

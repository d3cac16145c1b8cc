// A person at the Properties palette, scripted from the host's command line:
//  (opmprobe_show [ename])  shows the drawing's rows, or an entity's, one line each: index,
//                           category, enabled, read-only and value
//  (opmprobe_set i n)       types the integer n into row i and prints the palette's answer
//  (opmprobe_changed)       prints the rows whose change notification arrived since last asked
#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>
#include <dbmain.h>
#include <dynprops.h>
#include <rxregsvc.h>

#include <win32/text.h>

#include <string>

namespace {

AcOpmPalette* g_palette = nullptr;

std::u16string value_text(const VARIANT& v) {
  switch (v.vt) {
    case VT_I4: return utf8_to_utf16(std::to_string(v.lVal));
    case VT_R8: return utf8_to_utf16(std::to_string(v.dblVal));
    case VT_BSTR: return v.bstrVal ? std::u16string(v.bstrVal) : std::u16string();
    default: return u"-";
  }
}

void show(const resbuf* args) {
  AcDbObjectId id = AcDbObjectId::kNull;
  if (args && args->restype == RTENAME && acdbGetObjectId(id, args->resval.rlname) != Acad::eOk) id = AcDbObjectId::kNull;
  g_palette->show(id);
  for (size_t i = 0; i < g_palette->rows().size(); ++i) {
    const AcOpmRow& r = g_palette->rows()[i];
    acutPrintf(u"row %d: %s|%d|%d|%s\n", int(i), r.category.c_str(), int(r.enabled), int(r.readOnly),
               value_text(r.value).c_str());
  }
}

void set(const resbuf* args) {
  if (!args || !args->rbnext || args->restype != RTSHORT) return;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = args->rbnext->restype == RTLONG ? LONG(args->rbnext->resval.rlong) : args->rbnext->resval.rint;
  acutPrintf(u"probe: set %08x\n", unsigned(g_palette->setValue(size_t(args->resval.rint), v)));
}

void changed() {
  acutPrintf(u"probe: %d changed\n", int(g_palette->takeChanged().size()));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      g_palette = new AcOpmPalette;
      break;
    case AcRx::kLoadDwgMsg:
      acedDefun(u"opmprobe_show", 1);
      acedDefun(u"opmprobe_set", 2);
      acedDefun(u"opmprobe_changed", 3);
      break;
    case AcRx::kInvkSubrMsg:
      switch (acedGetFunCode()) {
        case 1: show(acedGetArgs()); break;
        case 2: set(acedGetArgs()); break;
        case 3: changed(); break;
        default: break;
      }
      acedRetVoid();
      break;
    case AcRx::kUnloadAppMsg:
      delete g_palette;
      g_palette = nullptr;
      break;
    default: break;
  }
  return AcRx::kRetOK;
}

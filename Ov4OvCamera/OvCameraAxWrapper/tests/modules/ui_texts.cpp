// The UI plug-in's two functions that the camera wrapper calls, as a module of the tests' own: a
// display text by id ("Text <id>"), and the name and code of an environment kept in the drawing,
// here an xrecord holding its name (group 1) and code (group 90).
#include <acdbads.h>
#include <aced.h>
#include <adscodes.h>
#include <dbmain.h>
#include <rxregsvc.h>

#include <string>

namespace {

int get_string() {
  resbuf* args = acedGetArgs();
  if (!args || args->restype != RTLONG) return acedRetNil(), RTNORM;
  const std::string text = "Text " + std::to_string(args->resval.rlong);
  return acedRetStr(std::u16string(text.begin(), text.end()).c_str());
}

int environment_name() {
  resbuf* args = acedGetArgs();
  AcDbObjectId id;
  AcDbXrecord* record = nullptr;
  if (!args || args->restype != RTENAME || acdbGetObjectId(id, args->resval.rlname) != Acad::eOk ||
      acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
    return acedRetNil(), RTNORM;
  resbuf* chain = nullptr;
  record->rbChain(&chain);
  record->close();
  std::u16string name;
  int code = 0;
  for (resbuf* r = chain; r; r = r->rbnext) {
    if (r->restype == 1) name = r->resval.rstring;
    if (r->restype == 90) code = r->resval.rlong;
  }
  acutRelRb(chain);
  resbuf* out = acutBuildList(RTSTR, name.c_str(), RTLONG, code, 0);
  acedRetList(out);
  acutRelRb(out);
  return RTNORM;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  switch (msg) {
    case AcRx::kLoadDwgMsg:
      acedDefun(u"internal_ov4_getstring", 1);
      acedRegFunc(get_string, 1);
      acedDefun(u"internal_ov4_getenvironmentstoragename", 2);
      acedRegFunc(environment_name, 2);
      break;
    default: break;
  }
  return AcRx::kRetOK;
}

#pragma once
// A drawing of the CAD stand-in with the application started over the render host's documents and
// the plug-in's AutoLISP functions defined in it, reached by their codes as the host reaches the
// plug-in; AutoLISP results written as the command line writes them.
#include <aced.h>
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4View.h>

#include "acad_test_util.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace ov4lisp {

inline std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", v);
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// A value chain as the command line prints it; "void" for a function that gave nothing.
inline std::string print(const resbuf* rb) {
  if (!rb) return "nil";
  std::string out;
  bool space = false;
  for (const resbuf* p = rb; p; p = p->rbnext) {
    if (space && p->restype != RTLE) out += ' ';
    space = true;
    switch (p->restype) {
      case RTLB: out += '('; space = false; break;
      case RTLE: out += ')'; break;
      case RTDOTE: out += '.'; break;
      case RTSHORT: out += std::to_string(p->resval.rint); break;
      case RTLONG: out += std::to_string(p->resval.rlong); break;
      case RTREAL: out += number(p->resval.rreal); break;
      case RTSTR: {
        out += '"';
        for (char c : utf16_to_utf8(p->resval.rstring)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        out += '"';
        break;
      }
      case RTPOINT: out += "(" + number(p->resval.rpoint[0]) + " " + number(p->resval.rpoint[1]) + ")"; break;
      case RT3DPOINT:
        out += "(" + number(p->resval.rpoint[0]) + " " + number(p->resval.rpoint[1]) + " " + number(p->resval.rpoint[2]) + ")";
        break;
      case RTT: out += 'T'; break;
      case RTNIL: out += "nil"; break;
      case RTVOID: out += "void"; break;
      default: out += "<" + std::to_string(p->restype) + ">"; break;
    }
  }
  return out;
}

// Evaluates the expression in the current drawing: its value as printed, and what the command line
// printed meanwhile.
inline std::string eval(const std::string& expr, std::string* printed = nullptr) {
  resbuf* r = nullptr;
  const size_t before = curDoc()->transcript().size();
  acedEvaluateLisp(CNKTString(expr.c_str()).Wide(), r);
  if (printed) *printed = utf16_to_utf8(curDoc()->transcript().substr(before));
  const std::string out = print(r);
  acutRelRb(r);
  return out;
}

// The call prints the plug-in's error line with the message.
inline void expect_error(const std::string& call, const std::string& message) {
  std::string printed;
  eval(call, &printed);
  EXPECT_NE(printed.find("\nOrvista: " + message + "\n"), std::string::npos) << call << printed;
}

using ov4test::lisp_string;

// The host's call of a plug-in function: the plug-in's dispatch by the function's code.
inline int dispatch() {
  DispatchLispFunction();
  return RTNORM;
}

class PlugInDrawing : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    COV4EnvironmentStorage::rxInit();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
    scenetest::SceneObjects::SetUp();
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {14, u"Orvista"}, {345, u"Default"}, {5000, u"Walkabout"}, {5001, u"Raytrace"}, {6004, u"Nothing to render."},
        {25000, u"Walkabout Camera"}, {250, u"Environments"}, {251, u"Drawing environment"},
        {786, u"The drawing uses nothing to pack."}, {787, u"No zip file was written."}, {70800, u"Zip file"},
        {35012, u"Zip files"}, {90009, u"ov4_transport"}, {90016, u"ov4_cameraregen"}, {90033, u"ov4_camera"},
        {90017, u"ov4_switchtomodel"}, {90018, u"ov4_switchtowalkabout"}, {90020, u"ov4_switchtoraytrace"},
        {90021, u"ov4"}, {10584, u"Camera position"}});
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();  // the plug-in's own toolkit, as in a session
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing);
    ASSERT_NE(rdoc, nullptr);
    view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(DefineLispFunctions(), RTNORM);
    for (size_t code = 1; code < OV4LispFunctionTable().size(); ++code) acedRegFunc(dispatch, int(code));
  }
  void TearDown() override {
    for (size_t code = 1; code < OV4LispFunctionTable().size(); ++code) acedRegFunc(nullptr, int(code));
    if (COV4RenderingServer* server = g_pOV4 ? g_pOV4->GetRenderingServer() : nullptr) server->OnRtStop();
    app.reset();
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }

  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  COV4View* view = nullptr;
};

}  // namespace ov4lisp

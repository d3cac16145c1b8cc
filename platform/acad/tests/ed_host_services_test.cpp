// Services a module calls outside its commands: the command prompt shown again, the release text,
// the application object's base (messages to handlers, the unload lock) and the lock's refusal.
#include "acad_test_util.h"

#include "acdocman.h"
#include "aced.h"
#include "acedservices.h"
#include "arxapp.h"
#include "ed_internal.h"

#include <gtest/gtest.h>

using namespace acadtest;

// The prompt comes on a line of its own; without a drawing nothing happens.
TEST(HostServices, PostCommandPromptShowsThePromptOnALineOfItsOwn) {
  acedPostCommandPrompt();  // no drawing yet
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  curDoc()->m_transcript.clear();
  acutPrintf(u"\nsaid without a line end");
  acedPostCommandPrompt();
  EXPECT_EQ(curDoc()->transcript(), u"\nsaid without a line end\nCommand:\n");
  acedPostCommandPrompt();
  EXPECT_EQ(curDoc()->transcript(), u"\nsaid without a line end\nCommand:\nCommand:\n");
  acDocManagerPtr()->closeDocument(curDoc());
}

// The release text follows the release the services are set to; the host's own is "18.0".
TEST(HostServices, ReleaseTextFollowsTheRelease) {
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  EXPECT_EQ(std::u16string(acdbHostReleaseText(services)), u"18.0");
  services->setReleaseVersion(16, 2);
  EXPECT_EQ(std::u16string(acdbHostReleaseText(services)), u"16.2");
  services->setReleaseVersion(18, 0);
  EXPECT_EQ(acdbHostReleaseText(nullptr), nullptr);
}

namespace {

struct RecordingApp : AcRxArxApp {
  std::vector<std::string> heard;
  bool unloadable = true;
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
    m_bUnloadable = unloadable;
    m_bMDIAware = false;
    heard.push_back("init");
    return AcRxArxApp::On_kInitAppMsg(pkt);
  }
  AcRx::AppRetCode On_kSaveMsg(void*) override {
    heard.push_back("save");
    return AcRx::kRetError;
  }
  AcRx::AppRetCode On_kInvkSubrMsg(void*) override {
    heard.push_back("function");
    return AcRx::kRetOK;
  }
  void RegisterServerComponents() override { heard.push_back("servers"); }
};

}  // namespace

// Each message reaches its handler with its answer; the others answer kRetOK. The init handler
// tells the module's flags: not MDI-aware, and a module that may not be unloaded is locked, so the
// host refuses to unload it until it is unlocked.
TEST(ArxAppBase, MessagesReachTheirHandlersAndTheFlagsAreTold) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? size_t(n) : 0);
  const std::u16string module = wpath(exe.substr(0, exe.rfind('/')) + "/libtestapp.so");
  ASSERT_TRUE(acrxLoadModule(module.c_str(), false));
  ovacad::Module* m = nullptr;
  for (auto& x : ovacad::editor().modules)
    if (x->name == module) m = x.get();
  ASSERT_NE(m, nullptr);
  m->mdiAware = true;

  RecordingApp app;
  app.unloadable = false;
  EXPECT_EQ(app.acrxEntryPoint(AcRx::kInitAppMsg, m), AcRx::kRetOK);
  EXPECT_EQ(app.acrxEntryPoint(AcRx::kSaveMsg, m), AcRx::kRetError);
  EXPECT_EQ(app.acrxEntryPoint(AcRx::kInvkSubrMsg, m), AcRx::kRetOK);
  EXPECT_EQ(app.acrxEntryPoint(AcRx::kCfgMsg, m), AcRx::kRetOK);
  EXPECT_EQ(app.acrxEntryPoint(AcRx::AppMsgCode(99), m), AcRx::kRetOK);
  EXPECT_EQ(app.heard, (std::vector<std::string>{"init", "servers", "save", "function"}));
  EXPECT_EQ(app.appId(), m);
  EXPECT_FALSE(m->mdiAware);
  EXPECT_TRUE(m->locked);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTERROR);
  RecordingApp again;
  again.acrxEntryPoint(AcRx::kInitAppMsg, m);
  EXPECT_FALSE(m->locked);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  acDocManagerPtr()->closeDocument(curDoc());
}

// An editor reactor that vetoes a save in beginSave: nothing is written, the command line says so
// and no completion follows; the next save is not vetoed by the last one's veto.
#include "acad_test_util.h"

#include <acdocman.h>
#include <aced.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;

TEST(CadSaveVeto, AVetoedSaveWritesNothing) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* doc = curDoc();
  struct Refuser : AcEditorReactor {
    bool refuse = true;
    std::vector<std::string> heard;
    void beginSave(AcDbDatabase*, const ACHAR*) override {
      heard.push_back("begin");
      if (refuse) veto();
    }
    void saveComplete(AcDbDatabase*, const ACHAR*) override { heard.push_back("complete"); }
  } refuser;
  acedEditor->addReactor(&refuser);
  const std::string path = temp_path("vetoed.dwg");
  EXPECT_EQ(ovacad_save_document(doc, wpath(path)), Acad::eVetoed);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NE(doc->transcript().find(u"The drawing was not saved."), std::u16string::npos);
  refuser.refuse = false;
  EXPECT_EQ(ovacad_save_document(doc, wpath(path)), Acad::eOk);
  EXPECT_TRUE(std::filesystem::exists(path));
  acedEditor->removeReactor(&refuser);
  EXPECT_EQ(refuser.heard, (std::vector<std::string>{"begin", "begin", "complete"}));
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

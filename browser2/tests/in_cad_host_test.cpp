// The plug-in as the host loads it: a host process with two drawings loads a probe module, the
// render host and the staged plug-in, runs a few expressions and quits. The registry and the
// drive folder are the test's, shared with the host.
#include "acad_test_util.h"
#include "old_zones.h"
#include "shell_namespace.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "storage_helpers.h"

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4ZoneStorage.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>
#include <acdocman.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace acadtest;

namespace {

const WCHAR kDesktop[] = u"C:\\Users\\Tester\\Desktop";

// The staged installation is the plug-in's root; the test's registry says so.
void install_staged(bool logging) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"EnableLogging", logging ? 1 : 0);
  reg.WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  u"Desktop", kDesktop);
  std::filesystem::create_directories(ov4test::host(kDesktop));
  std::filesystem::remove(ov4test::host(std::u16string(kDesktop) + u"\\OV4.log"));
}

// With the scene objects the host also loads the scene objects' module and the cameras' (built
// beside the host), as a renderable drawing with cameras needs; the modules after it are loaded
// after the plug-in.
std::string run_host(const std::vector<std::string>& evals, int* status, const std::string& save = "",
                     bool sceneObjects = false, const std::vector<std::string>& after = {}, int drawings = 2) {
  const std::string transcript = temp_path("transcript.txt");
  const std::string cameras = (std::filesystem::path(CADHOST).parent_path() / "libHVX-OvCameraDb18.so").string();
  std::string opens;
  for (int i = 0; i < drawings; ++i) opens += std::string(" --open ") + OV_EMPTY_DRAWING;
  std::string args = std::string(CADHOST) + " --test-clock" + opens + " --load " + OV4UI_PROBE + " --load " +
                     OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " +
                     (sceneObjects ? std::string(OV3_INSTALL_TREE_DIR) + "/System/libOv4AcObjects18.so --load " +
                                         cameras + " --load "
                                   : "") +
                     OV3_INSTALL_TREE_DIR + "/libov4_UI18.so --transcript " + transcript;
  for (const std::string& module : after) args += " --load " + module;
  for (const std::string& e : evals) args += " --eval '" + e + "'";
  if (!save.empty()) args += " --save " + save;
  args += " --exit";
  const std::string out = run(args, status);
  return read_file(transcript) + out;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Loaded into a host with two drawings: one start (which makes the command handler and the document
// manager), two closing steps (each clearing the undo history with echo off and restoring it), the
// companion modules (the transmittal notifier's, the cameras' and the palette's, staged at the
// root) loaded, the quit heard before the unload, and after the unload neither the product's command group nor the application
// object is left.
TEST(PlugInInCadHost, StartsOnceFinishesEachDrawingAndUnloadsCleanly) {
  install_staged(true);
  int status = -1;
  const std::string logFile = ov4test::host(std::u16string(kDesktop) + u"\\OV4.log");
  const std::string t = run_host({"(ov4probe_undo)", "(getvar \"CMDECHO\")", "(ov4probe_slots)"}, &status);
  ASSERT_EQ(status, 0) << t;
  EXPECT_EQ(count(t, "Couldn't load ov4_eTransmit18.arx\n"), 0u) << t;  // the transmittal notifier, staged at the root
  EXPECT_EQ(t.find("***"), std::string::npos) << t;  // its subscription made and cancelled without a word
  EXPECT_EQ(count(t, "Couldn't load ov4_opm18.arx\n"), 0u);  // the palette module, staged at the root
  EXPECT_EQ(count(t, "Couldn't load ov4_OvCameraAxWrapper18.arx\n"), 0u);  // the companion staged at the root
  EXPECT_EQ(t.find("ov4_OvCameraAxWrapper18.arx failed to unload"), std::string::npos);
  EXPECT_NE(t.find("Command: (ov4probe_undo)\n4\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: (getvar \"CMDECHO\")\n1\n"), std::string::npos);
  EXPECT_NE(t.find("probe: command handler made, document manager made\n"), std::string::npos) << t;
  const size_t quit = t.find("probe: quitting\n");
  const size_t gone = t.find("probe: OV4_ command gone\n");
  ASSERT_NE(quit, std::string::npos) << t;
  ASSERT_NE(gone, std::string::npos) << t;
  EXPECT_EQ(t.find("ov4_eTransmit18.arx failed to unload\n"), std::string::npos) << t;
  EXPECT_LT(quit, gone);
  EXPECT_NE(t.find("probe: application object null\n"), std::string::npos) << t;
  // The module stays mapped for the probe: every export is bound and none answers.
  EXPECT_NE(t.find("probe: 7 exports bound, 0 answered\n"), std::string::npos) << t;

  DWORD complete = 0;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"StartupComplete", complete));
  EXPECT_EQ(complete, 1u);

  // The trace log: UTF-16 without mark, every line in the one form; one start, two closings.
  int st = -1;
  const std::string log = run("iconv -f UTF-16LE -t UTF-8 '" + ov4test::host(std::u16string(kDesktop) + u"\\OV4.log") + "'", &st);
  ASSERT_EQ(st, 0);
  const std::regex line(
      "Compile Date: [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\tTick Count: -?\\d+ \\tModule: [^\\\\/\\t]+ \\tFunction: [^\\t]+ "
      "\\tLine #: \\d+\\r");
  std::istringstream lines(log);
  std::string l;
  size_t n = 0;
  while (std::getline(lines, l)) {
    ++n;
    EXPECT_TRUE(std::regex_match(l, line)) << l;
  }
  EXPECT_GT(n, 10u);
  // The start itself is seen once above, by what it does (the companion modules' messages, its
  // services, its completion): with every panel made and filled it writes more trace lines than the
  // log holds before it is restarted, so its own lines are gone by the time anything can copy them.

  // The end, in a session whose log starts after the start (logging switched on by its command).
  // One drawing: the end's trace of every drawing and of each companion's unload then stays well
  // within the log's limit, past which the log starts again.
  install_staged(false);
  const std::string ended = run_host({"(command \"_.ov4_togglelogging\")"}, &status, "", false, {}, 1);
  ASSERT_EQ(status, 0) << ended;
  const std::string endLog = run("iconv -f UTF-16LE -t UTF-8 '" + logFile + "'", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(count(endLog, "\tFunction: COV4::Start \t"), 0u);
  EXPECT_EQ(count(endLog, "\tFunction: COV4::End \t"), 1u) << endLog.size();
}

// With logging off no log is made; OPTIONS offers the registered tab manager to the plug-in.
TEST(PlugInInCadHost, WithoutLoggingNoLogIsMade) {
  install_staged(false);
  int status = -1;
  const std::string t = run_host({"OPTIONS"}, &status);
  ASSERT_EQ(status, 0) << t;
  EXPECT_FALSE(std::filesystem::exists(ov4test::host(std::u16string(kDesktop) + u"\\OV4.log")));
  EXPECT_NE(t.find("probe: application object null\n"), std::string::npos) << t;
}

// An installation of the test's own, holding the Properties-palette module: the start loads it
// from the root and has it refresh (while "StartupComplete" says 0, the start not finished), the
// step before quitting unloads it by its name, before the plug-in itself goes; the plug-in's root
// is what its export gives.
TEST(PlugInInCadHost, CompanionModulesLoadFromTheRootAndUnloadBeforeThePlugIn) {
  install_staged(false);
  const std::u16string root = u"C:\\Program Files\\Orvista";
  namespace fs = std::filesystem;
  fs::create_directories(ov4test::host(root + u"\\Languages"));
  const auto copy = fs::copy_options::overwrite_existing;
  fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/libOV4_1033.so", ov4test::host(root + u"\\Languages\\libOV4_1033.so"), copy);
  fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/OV4_1033.xml", ov4test::host(root + u"\\Languages\\OV4_1033.xml"), copy);
  fs::copy_file(FAKE_OPM, ov4test::host(root + u"\\libov4_opm18.so"), copy);
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", root.c_str());
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"StartupComplete", 1);  // an earlier session's
  int status = -1;
  const std::string t = run_host({}, &status);
  ASSERT_EQ(status, 0) << t;
  const size_t loaded = t.find("opm: loaded\n"), refreshed = t.find("opm: refresh, StartupComplete 0\n"),
               unloaded = t.find("opm: unloaded\n"),
               gone = t.find("probe: OV4_ command gone\n");
  ASSERT_NE(loaded, std::string::npos) << t;
  ASSERT_NE(refreshed, std::string::npos) << t;
  ASSERT_NE(unloaded, std::string::npos) << t;
  // Each drawing keeps its own command line: the start is told in the first, the quit in the current.
  EXPECT_LT(loaded, refreshed);
  EXPECT_LT(unloaded, gone);
  EXPECT_EQ(count(t, "opm: loaded\n"), 1u);  // the second drawing's start loads nothing again
  EXPECT_EQ(t.find("Couldn't load ov4_opm18.arx"), std::string::npos);
  EXPECT_EQ(t.find("ov4_opm18.arx failed to unload"), std::string::npos);
  EXPECT_NE(t.find("Couldn't load ov4_OvCameraAxWrapper18.arx\n"), std::string::npos);
  EXPECT_NE(t.find("probe: root C:\\Program Files\\Orvista\n"), std::string::npos) << t;
}

namespace {

// The document storage of the current drawing, open for read; null when the drawing has none.
COV4DocumentStorage* current_storage() {
  AcDbDictionary* d = CAcadDictionaryMgr(nullptr, u"OV4DOCUMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!d) return nullptr;
  AcDbObject* o = nullptr;
  d->getAt(u"Main", o, AcDb::kForRead);
  d->close();
  COV4DocumentStorage* s = COV4DocumentStorage::cast(o);
  if (o && !s) o->close();
  return s;
}

using ov4test::lisp_path;

}  // namespace

// A drawing's storage saved in the drawing file is opened by the host in another process, with the
// plug-in's class, and saved as DXF; one saved as DXF is saved as a drawing file. Opened here again,
// each gives back every filed field, the memory-only ones at their defaults; ezdxf reads both DXF
// files with the storage's record.
TEST(PlugInInCadHost, TheDocumentStorageTravelsThroughBothDrawingFiles) {
  install_staged(false);
  COV4DocumentStorage::rxInit();
  ov4_OvCamera::rxInit();
  acrxBuildClassHierarchy();
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcDbDatabase* db = curDoc()->database();
  // The walkabout camera the storage names is one: the plug-in, which now finds the camera module
  // loaded through its companion, would otherwise make one when the drawing opens.
  auto* walkabout = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 45, AcGeVector3d(0, 0, 1), u"Walkabout", true);
  walkabout->setIsCurrentWalkaboutCamera(1);
  AcDbBlockTableRecord* space = nullptr;
  AcDbObjectId walkaboutId;
  ASSERT_EQ(acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(space->appendAcDbEntity(walkaboutId, walkabout), Acad::eOk);
  walkabout->close();
  space->close();
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4DOCUMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(dict, nullptr);
  auto* made = new COV4DocumentStorage;
  AcDbObjectId id;
  ASSERT_EQ(dict->setAt(u"Main", made, id), Acad::eOk);
  storagetest::fill(*made, walkaboutId, db->layerTableId());
  made->SetViewportResolutionHeight(720);
  made->SetLoadedForRadiosity(TRUE);
  // Opened with the plug-in, the drawing gets its first environment, which takes the next code.
  made->SetNewEnvironmentCode(made->GetNewEnvironmentCode() + 1);
  const std::string want = storagetest::filed_fields(*made);
  made->SetNewEnvironmentCode(made->GetNewEnvironmentCode() - 1);
  made->close();
  dict->close();
  const std::string dwg = temp_path("storage.dwg"), dxf = temp_path("storage.dxf");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);

  for (const auto& [in, out] : {std::pair{dwg, temp_path("again.dxf")}, std::pair{dxf, temp_path("again.dwg")}}) {
    SCOPED_TRACE(in);
    int status = -1;
    const std::string t = run_host({"(ov4probe_open " + lisp_path(in) + ")"}, &status, out);
    ASSERT_EQ(status, 0) << t;
    ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(out).c_str()), Acad::eOk);
    COV4DocumentStorage* back = current_storage();
    ASSERT_NE(back, nullptr);
    if (in == dxf) {
      // DXF does not file a camera's walkabout flag: opening it, the plug-in gave the drawing a
      // walkabout camera of its own, and the storage names that one.
      const std::regex walkaboutLine("walkabout [0-9]+ ");
      EXPECT_EQ(std::regex_replace(storagetest::filed_fields(*back), walkaboutLine, "walkabout - "),
                std::regex_replace(want, walkaboutLine, "walkabout - "));
      ov4_OvCamera* camera = nullptr;
      ASSERT_EQ(acdbOpenObject(camera, back->GetWalkaboutCameraId(), AcDb::kForRead), Acad::eOk);
      int flagged = 0;
      camera->IsCurrentWalkaboutCamera(flagged);
      camera->close();
      EXPECT_EQ(flagged, 1);
    } else {
      EXPECT_EQ(storagetest::filed_fields(*back), want);
    }
    EXPECT_TRUE(storagetest::memory_fields_at_defaults(*back));
    back->close();
  }
  // ezdxf finds the object with its class and its record, version first.
  for (const std::string& file : {dxf, temp_path("again.dxf")}) {
    int status = -1;
    const std::string py = run(
        python() + " -c 'import ezdxf,sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "objs = [o for o in doc.objects if o.dxftype() == \"OV4DOCUMENTSTORE\"]\n"
        "tags = objs[0].xtags.get_subclass(\"COV4DocumentStorage\")\n"
        "print(len(objs), tags[1].code, tags[1].value, len(tags))' " + file, &status);
    EXPECT_EQ(status, 0) << py;
    // The marker, the version, the 53 further single items of the record, four floor levels, each
    // state's id, flag and size, and the states' data chunks (one and three).
    EXPECT_EQ(py, "1 70 16 " + std::to_string(1 + 1 + 53 + 4 + 2 * 3 + 1 + 3) + "\n") << py;
  }
}

// A library item kept in the drawing, its definition 8192 bytes, is saved to our drawing file and
// read back here with every field and every byte. Its DXF groups are the version, the type, the two
// names and the size, as ezdxf reads them. The host with the plug-in opens the file, and its save
// stores afresh what the drawing uses: nothing here, so the copy saved again keeps no item.
TEST(PlugInInCadHost, AKeptLibraryItemTravelsWhole) {
  install_staged(false);
  COV4ContentStorage::rxInit();
  acrxBuildClassHierarchy();
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcDbDatabase* db = curDoc()->database();
  std::string definition(8192, '\0');
  for (size_t i = 0; i < definition.size(); ++i) definition[i] = char(i * 31 + 7);
  // Filled from a record, as a drawing file hands it over.
  AcDbDwgFiler* in = acdbNewMemoryDwgFiler(db);
  AcDbObject().dwgOutFields(in);
  in->writeInt16(1);
  in->writeInt16(LT_MATERIALS);
  in->writeString(u"Masonry");
  in->writeString(u"Brick\\Red");
  in->writeUInt32(0x01d00000u);
  in->writeUInt32(0x12345678u);
  in->writeUInt32(uint32_t(definition.size()));
  in->writeBytes(definition.data(), uint32_t(definition.size()));
  const std::string record = acdbMemoryDwgFilerBytes(in);
  delete in;
  auto* made = new COV4ContentStorage;
  AcDbDwgFiler* from = acdbNewMemoryDwgFiler(db, record, AcDb::kFileFiler);
  ASSERT_EQ(made->dwgInFields(from), Acad::eOk);
  delete from;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(dict, nullptr);
  AcDbObjectId id;
  ASSERT_EQ(dict->setAt(u"*", made, id), Acad::eOk);
  made->close();
  dict->close();
  const std::string dwg = temp_path("content.dwg"), dxf = temp_path("content.dxf"), again = temp_path("again.dwg");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);

  int status = -1;
  const std::string t = run_host({"(ov4probe_open " + lisp_path(dwg) + ")"}, &status, again);
  ASSERT_EQ(status, 0) << t;
  ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(again).c_str()), Acad::eOk);
  if (AcDbDictionary* emptied = CAcadDictionaryMgr(nullptr, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false)) {
    EXPECT_EQ(emptied->numEntries(), 0u);
    emptied->close();
  }
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dwg).c_str()), Acad::eOk);
  AcDbDictionary* back = CAcadDictionaryMgr(nullptr, u"OV4CONTENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  ASSERT_NE(back, nullptr);
  AcDbDictionaryIterator* it = back->newIterator();
  ASSERT_FALSE(it->done());
  AcDbObject* o = nullptr;
  ASSERT_EQ(it->getObject(o, AcDb::kForRead), Acad::eOk);
  delete it;
  back->close();
  auto* kept = COV4ContentStorage::cast(o);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetLibraryType(), LT_MATERIALS);
  EXPECT_EQ(std::u16string(kept->GetLibraryName()), u"Masonry");
  EXPECT_EQ(std::u16string(kept->GetLibraryPath()), u"Brick\\Red");
  FILETIME time{};
  kept->GetLastModified(&time);
  EXPECT_EQ(time.dwHighDateTime, 0x01d00000u);
  EXPECT_EQ(time.dwLowDateTime, 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept->GetBuffer()), kept->GetBufferSize()), definition);
  o->close();

  const std::string py = run(python() + " -c 'import ezdxf,sys\n"
                                        "doc = ezdxf.readfile(sys.argv[1])\n"
                                        "objs = [o for o in doc.objects if o.dxftype() == \"OV4CONTENTSTORE\"]\n"
                                        "tags = objs[0].xtags.get_subclass(\"COV4ContentStorage\")\n"
                                        "print(len(objs), [(t.code, t.value) for t in tags])' " + dxf,
                             &status);
  EXPECT_EQ(status, 0) << py;
  EXPECT_EQ(py, "1 [(100, 'COV4ContentStorage'), (70, 1), (70, 0), (1, 'Masonry'), (1, 'Brick\\\\Red'), (90, 8192)]\n");
}

// An installation in German with only the English help file: the group "OV4_" holds the 226
// registrations of the 113 commands (besides the probe's own), the English, German and "-" names
// run the one handler, which reports its count of purged images; each drawing has the 64 help
// topics against the English help file.
TEST(PlugInInCadHost, GermanCommandsAndEnglishHelpTopics) {
  install_staged(false);
  const std::u16string root = u"C:\\Program Files\\Orvista";
  namespace fs = std::filesystem;
  fs::create_directories(ov4test::host(root + u"\\Languages"));
  const auto copy = fs::copy_options::overwrite_existing;
  fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/libOV4_1033.so", ov4test::host(root + u"\\Languages\\libOV4_1033.so"), copy);
  fs::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/OV4_1033.xml", ov4test::host(root + u"\\Languages\\OV4_1033.xml"), copy);
  ov4test::write_german_table(root);
  ov4test::write_text(root + u"\\Help\\OV4_1033.chm", "help");
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", root.c_str());
  ov4test::language(u"1031");
  int status = -1;
  const std::string t = run_host({"ov4_purgeenvironmentimages", "ov4_de_90106", "-ov4_purgeenvironmentimages",
                                  "_-ov4_de_90106", "ov4_laden", "(ov4probe_group)"},
                                 &status);
  ASSERT_EQ(status, 0) << t;
  EXPECT_NE(t.find("probe: OV4_ holds 226\n"), std::string::npos) << t;
  EXPECT_EQ(count(t, "0 background images removed\n"), 4u) << t;
  EXPECT_NE(t.find("Unknown command \"OV4_LADEN\""), std::string::npos) << t;  // the loader's id
  EXPECT_NE(t.find("probe: 64 help topics\n"), std::string::npos) << t;
  EXPECT_NE(t.find("probe: first ov4 C:\\Program Files\\Orvista\\Help\\OV4_1033.chm Managers/idh_manager_start 0\n"),
            std::string::npos);
  EXPECT_NE(t.find("probe: last ov4_writevrmlfile Utilities/idh_export_to_vrml\n"), std::string::npos);
  EXPECT_NE(t.find("probe: OV4_ command gone\n"), std::string::npos);
}

// Saved on the walkabout layout in the host: ezdxf, in another process, lists neither of the
// plug-in's layouts in the DXF the host wrote, nor does our drawing file hold them opened again;
// afterwards both are back and the walkabout layout is current.
TEST(PlugInInCadHost, ADrawingSavedOnTheWalkaboutLayoutHoldsNeitherOfThePlugInsLayouts) {
  install_staged(false);
  const std::string dxf = temp_path("walkabout.dxf"), dwg = temp_path("walkabout.dwg");
  std::filesystem::remove(dxf);
  std::filesystem::remove(dwg);
  auto windows = [](const std::string& host) { return utf16_to_utf8(ovw_windows_path(host)); };
  int status = -1;
  const std::string t = run_host({"ov4_render", "ov4_switchtowalkabout", "(getvar \"CTAB\")", "SAVEAS " + windows(dxf),
                                  "SAVEAS " + windows(dwg), "(getvar \"CTAB\")", "(ov4probe_layout \"Orvista Walkabout\")",
                                  "(ov4probe_layout \"Orvista Raytrace\")"},
                                 &status);
  ASSERT_EQ(status, 0) << t;
  const std::string current = "Command: (getvar \"CTAB\")\n\"Orvista Walkabout\"\n";
  EXPECT_EQ(count(t, current), 2u) << t;
  EXPECT_NE(t.find("probe: layout Orvista Walkabout there\n"), std::string::npos) << t;
  EXPECT_NE(t.find("probe: layout Orvista Raytrace there\n"), std::string::npos) << t;

  const std::string names = ezdxf_layout_names(dxf, "|", &status);
  ASSERT_EQ(status, 0) << names;
  EXPECT_EQ(names, "Model|Layout1\n");
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.readDwgFile(wpath(dwg).c_str()), Acad::eOk);
  AcDbLayoutManager* layouts = acdbHostApplicationServices()->layoutManager();
  ASSERT_NE(layouts, nullptr);
  EXPECT_EQ(layouts->countLayouts(&back), 2);
  EXPECT_TRUE(layouts->findLayoutNamed(u"Orvista Walkabout", &back).isNull());
  EXPECT_TRUE(layouts->findLayoutNamed(u"Orvista Raytrace", &back).isNull());
}

namespace {

// Every zone and environment of the current drawing, one a line, in their dictionaries' order.
std::string zones_and_environments() {
  std::ostringstream o;
  o.precision(17);
  auto text = [](const std::u16string& w) { return std::string(w.begin(), w.end()); };
  auto bytes = [](const std::vector<uint8_t>& v) { return std::to_string(v.size()) + ":" + std::string(v.begin(), v.end()); };
  for (OV4ZoneKind kind : {OV4ZoneKind::Lighting, OV4ZoneKind::Plant, OV4ZoneKind::RPC, OV4ZoneKind::Camera,
                           OV4ZoneKind::ClippingPlane})
    for (const std::u16string& name : OV4ZoneNames(nullptr, kind)) {
      AcDbObject* z = OV4OpenZone(nullptr, kind, name.c_str(), AcDb::kForRead);
      if (!z) continue;
      o << int(kind) << " " << text(name);
      if (auto* l = COV4LightingZoneStorage::cast(z)) o << " " << l->GetValue() << " " << l->IsOn();
      if (auto* p = COV4PlantZoneStorage::cast(z)) o << " " << p->GetValue() << " " << p->IsOn();
      if (auto* r = COV4RPCZoneStorage::cast(z)) o << " " << r->IsOn();
      if (auto* c = COV4CameraZoneStorage::cast(z)) o << " " << c->IsOn();
      if (auto* c = COV4ClippingPlaneZoneStorage::cast(z)) o << " " << c->IsOn();
      o << "\n";
      z->close();
    }
  AcDbDictionary* envs = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!envs) return o.str();
  AcDbDictionaryIterator* it = envs->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* obj = nullptr;
    if (it->getObject(obj, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* e = COV4EnvironmentStorage::cast(obj)) {
      const OV4EnvironmentFields& f = e->Fields();
      o << "env " << text(f.name) << " " << text(f.description) << " " << f.current << " " << f.sunOn << " "
        << f.reflectedOn << " " << f.code << " " << bytes(f.environment) << " " << bytes(f.sun) << " "
        << bytes(f.reflected) << " " << text(f.hdrFilename) << " " << f.hdrOn << " " << f.hdrRotation << " "
        << f.hdrTransparency << " " << f.hdrBrightness << " " << f.hdrContrast << " " << f.hdrToneOperator << " "
        << f.hdrProjection << " " << f.hdrBlurSamples << " " << f.hdrBlurAmount << " " << text(f.hdrDomeHandle) << " "
        << f.hdrLuminosityIndex << "\n";
    }
    obj->close();
  }
  delete it;
  envs->close();
  return o.str();
}

}  // namespace

// Five zone kinds and two environments saved in the drawing file and as DXF, opened and saved the
// other way by the host with the plug-in in another process, come back field by field; ezdxf
// finds their classes and objects.
TEST(PlugInInCadHost, ZonesAndEnvironmentsTravelThroughBothDrawingFiles) {
  install_staged(false);
  COV4EnvironmentStorage::rxInit();
  OV4RegisterZoneStorageClasses();
  acrxBuildClassHierarchy();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", 0);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcDbDatabase* db = curDoc()->database();
  auto add = [](const WCHAR* dictionary, AcDbObject* o) {
    AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, dictionary).GetDictionary(AcDb::kForWrite, true);
    ASSERT_NE(dict, nullptr);
    AcDbObjectId id;
    ASSERT_EQ(dict->setAt(u"*", o, id), Acad::eOk);
    o->close();
    dict->close();
  };
  auto* hall = new COV4LightingZoneStorage(u"Hall");
  hall->SetValue(0.4);
  hall->SetOn(FALSE);
  add(COV4LightingZoneStorage::kDictionary, hall);
  auto* trees = new COV4PlantZoneStorage(u"Trees");
  trees->SetValue(2.5);
  add(COV4PlantZoneStorage::kDictionary, trees);
  auto* cars = new COV4RPCZoneStorage(u"Cars");
  cars->SetOn(FALSE);
  add(COV4RPCZoneStorage::kDictionary, cars);
  add(COV4CameraZoneStorage::kDictionary, new COV4CameraZoneStorage(u"Views"));
  add(COV4ClippingPlaneZoneStorage::kDictionary, new COV4ClippingPlaneZoneStorage(u"Cuts"));
  COV4Doc rendering;
  rendering.Sun()->SetOn(1);
  COV4EnvironmentExtensions hdr;
  hdr.m_bOn = 1;
  hdr.m_strFilename = u"C:\\Skies\\noon.hdr";
  hdr.m_dBlurAmount = 0.25;
  hdr.m_iProjection = 3;
  auto* noon = new COV4EnvironmentStorage(u"Noon", u"High sun", 1);
  ASSERT_TRUE(noon->ReadFromDocument(&rendering, &hdr));
  noon->SetCurrent(TRUE);
  add(u"OV4ENVIRONMENTSTORAGEDICT", noon);
  auto* dusk = new COV4EnvironmentStorage(u"Dusk", u"", 2);
  rendering.Sun()->SetOn(0);
  ASSERT_TRUE(dusk->ReadFromDocument(&rendering, &hdr));
  add(u"OV4ENVIRONMENTSTORAGEDICT", dusk);
  const std::string want = zones_and_environments();
  for (const char* line : {"0 Hall 0.40000000000000002 0\n", "1 Trees 2.5 1\n", "2 Cars 0\n", "3 Views 1\n", "4 Cuts 1\n",
                           "env Noon High sun 1 1 0 1 ", "env Dusk  0 0 0 2 "})
    EXPECT_NE(want.find(line), std::string::npos) << line << want;

  const std::string dwg = temp_path("zones.dwg"), dxf = temp_path("zones.dxf");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  for (const auto& [in, out] : {std::pair{dwg, temp_path("zones_again.dxf")}, std::pair{dxf, temp_path("zones_again.dwg")}}) {
    SCOPED_TRACE(in);
    int status = -1;
    const std::string t = run_host({"(ov4probe_open " + lisp_path(in) + ")"}, &status, out);
    ASSERT_EQ(status, 0) << t;
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(out).c_str()), Acad::eOk);
    EXPECT_EQ(zones_and_environments(), want);
  }
  for (const std::string& file : {dxf, temp_path("zones_again.dxf")}) {
    int status = -1;
    const std::string py = run(
        python() + " -c 'import ezdxf,sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "names = sorted(set(o.dxftype() for o in doc.objects if o.dxftype().startswith(\"OV4\")) - {\"OV4DOCUMENTSTORE\"})\n"
        "classes = sorted(c.dxf.name for c in doc.classes if c.dxf.name.startswith(\"OV4\"))\n"
        "print(\" \".join(names))\n"
        "print(\" \".join(c for c in classes if c in names))' " + file, &status);
    EXPECT_EQ(status, 0) << py;
    const std::string names =
        "OV4CAMERAZONESTORE OV4CLIPPINGPLANEZONESTORE OV4ENVIRONMENTSTORE OV4LIGHTINGZONESTORE OV4PLANTZONESTORE "
        "OV4RPCZONESTORE";
    EXPECT_EQ(py, names + "\n" + names + "\n") << py;
  }
}

namespace {

// The environments of a drawing file, opened here as the current drawing, in their dictionary's
// order.
struct Environments {
  std::vector<std::u16string> names;
  std::vector<bool> current;
  std::vector<int> codes;
  std::vector<std::u16string> domes;
  std::vector<std::u16string> current_names() const {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < names.size(); ++i)
      if (current[i]) out.push_back(names[i]);
    return out;
  }
};

Environments environments_of(const std::string& file) {
  Environments f;
  EXPECT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(file).c_str()), Acad::eOk) << file;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return f;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* e = COV4EnvironmentStorage::cast(o)) {
      f.names.emplace_back(e->GetName());
      f.current.push_back(e->IsCurrent() != FALSE);
      f.codes.push_back(e->GetCode());
      f.domes.push_back(e->Fields().hdrDomeHandle);
    }
    o->close();
  }
  delete it;
  dict->close();
  return f;
}

// The render settings a drawing file keeps (the extended data of its settings block), as ezdxf
// reads them.
std::string stored_settings(const std::string& file) {
  int status = -1;
  const std::string out = run(python() + " -c 'import ezdxf,sys\n"
                                         "r = ezdxf.readfile(sys.argv[1]).block_records.get(\"OV3_INFO\")\n"
                                         "print(list(r.get_xdata(\"Orvista3\")) if r is not None and "
                                         "r.has_xdata(\"Orvista3\") else None)' " + file,
                              &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// Opened with the plug-in, a drawing without environments gets its present one, current and named
// by text 251, without the render settings the drawing keeps being written; opening the saved
// drawing again adds none and hands out no new code.
TEST(PlugInInCadHost, ADrawingGetsItsFirstEnvironmentOnceAtLoad) {
  install_staged(false);
  COV4EnvironmentStorage::rxInit();
  COV4DocumentStorage::rxInit();
  acrxBuildClassHierarchy();
  const std::string source = OV_SAMPLE_DRAWING, once = temp_path("environment_once.dxf"),
                    twice = temp_path("environment_twice.dxf");
  const std::string settings = stored_settings(source);
  ASSERT_NE(settings, "None\n");
  int status = -1;
  std::string t = run_host({"(ov4probe_open " + lisp_path(source) + ")"}, &status, once);
  ASSERT_EQ(status, 0) << t;
  const Environments first = environments_of(once);
  ASSERT_EQ(first.names.size(), 1u) << t;
  EXPECT_NE(first.names[0].find(u"Drawing environment"), std::u16string::npos) << s8(first.names[0].c_str());
  EXPECT_EQ(first.current, std::vector<bool>{true});
  EXPECT_EQ(stored_settings(once), settings);
  t = run_host({"(ov4probe_open " + lisp_path(once) + ")"}, &status, twice);
  ASSERT_EQ(status, 0) << t;
  const Environments second = environments_of(twice);
  EXPECT_EQ(second.names, first.names);
  EXPECT_EQ(second.current, std::vector<bool>{true});
  EXPECT_EQ(second.codes, first.codes);
  EXPECT_EQ(stored_settings(twice), settings);
}

namespace {

// The shipped drawing copied with a large image (so that a trace goes on while the lines after
// the render command are read), opened and saved by the host with the plug-in, and opened here:
// the environments it holds. The installation is staged and the classes the test reads registered.
Environments open_loaded_sample(const std::string& name) {
  install_staged(false);
  COV4EnvironmentStorage::rxInit();
  COV4DocumentStorage::rxInit();
  ov4_OvCamera::rxInit();
  // The zones the plug-in's load makes in the host come back as the plug-in's objects here too: as
  // proxies read from a DXF they could not be written to a drawing file whole.
  OV4RegisterZoneStorageClasses();
  acrxBuildClassHierarchy();
  const std::string copy = temp_path(name + "_copy.dxf"), loaded = temp_path(name + "_loaded.dxf");
  int status = -1;
  std::string t = run(python() + " " + data_dir() + "/autosave_copy.py " + OV_SAMPLE_DRAWING + " " + copy +
                          " 6 house 1600 1200",
                      &status);
  EXPECT_EQ(status, 0) << t;
  t = run_host({"(ov4probe_open " + lisp_path(copy) + ")"}, &status, loaded);
  EXPECT_EQ(status, 0) << t;
  return environments_of(loaded);
}

// The first of n environment codes the current drawing's counter hands out, taken from it.
int take_codes(int n) {
  COV4DocumentStorage* storage = current_storage();
  if (!storage || storage->upgradeOpen() != Acad::eOk) {
    if (storage) storage->close();
    ADD_FAILURE() << "no document storage to write";
    return -1;
  }
  const int first = storage->GetNewEnvironmentCode();
  storage->SetNewEnvironmentCode(first + n);
  storage->close();
  return first;
}

// A camera in the current drawing's model space, taking the environment of the code.
AcDbObjectId add_camera(int environmentCode) {
  AcDbBlockTableRecord* model = nullptr;
  if (acdbOpenObject(model, curDoc()->database()->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* c = new ov4_OvCamera(AcGePoint3d(6, -8, 4.5), AcGePoint3d(0, 0, 0.6), 40, AcGeVector3d(0, 0, 1), u"C", false);
  c->setEnvironmentOverride(1);
  c->setEnvironmentCode(environmentCode);
  AcDbObjectId id;
  EXPECT_EQ(model->appendAcDbEntity(id, c), Acad::eOk);
  c->close();
  model->close();
  return id;
}

// Makes the camera the current drawing's current one (none for a null id).
void set_current_camera(AcDbObjectId camera) {
  COV4DocumentStorage* storage = current_storage();
  ASSERT_NE(storage, nullptr);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  storage->SetCurrentCameraId(camera);
  storage->close();
}

}  // namespace

// A camera with its own environment makes it current while the host renders from the camera and
// the drawing's again after the stop; a camera naming a code that no environment holds any more
// changes nothing. With every environment deleted, the one the next load makes takes a code above
// every code handed out. (The drawing is copied with a large image, so that the trace goes on
// while the lines after the render command are read; the probe writes the drawing out meanwhile.)
TEST(PlugInInCadHost, ACamerasEnvironmentIsCurrentWhileTheHostRendersFromIt) {
  const Environments atLoad = open_loaded_sample("environment_camera");
  ASSERT_EQ(atLoad.names.size(), 1u);
  const std::u16string drawingEnvironment = atLoad.names[0];
  int status = -1;
  std::string t;

  // Here: environments B and Gone beside the drawing's, Gone deleted again, and a camera for each.
  const int codeB = take_codes(2), codeGone = codeB + 1;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, false);
  ASSERT_NE(dict, nullptr);
  COV4Doc rendering;
  for (const auto& [name, code] : {std::pair{u"B", codeB}, std::pair{u"Gone", codeGone}}) {
    auto* e = new COV4EnvironmentStorage(name, u"", code);
    ASSERT_TRUE(e->ReadFromDocument(&rendering, nullptr));
    AcDbObjectId id;
    ASSERT_EQ(dict->setAt(name, e, id), Acad::eOk);
    e->close();
  }
  AcDbObjectId gone;
  ASSERT_EQ(dict->remove(u"Gone", gone), Acad::eOk);
  dict->close();
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, gone, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(o->erase(), Acad::eOk);
  o->close();
  const AcDbObjectId byB = add_camera(codeB), byGone = add_camera(codeGone);
  // A drawing file for each camera (the drawing file: the DXF record of a camera keeps no
  // environment), and one with every environment deleted.
  const struct {
    const char* name;
    AcDbObjectId camera;
    std::u16string during;
  } cases[] = {{"B", byB, u"B"}, {"Gone", byGone, drawingEnvironment}};
  for (const auto& c : cases) {
    set_current_camera(c.camera);
    ASSERT_EQ(curDoc()->database()->saveAs(wpath(temp_path(std::string("environment_by_") + c.name + ".dwg")).c_str()),
              Acad::eOk);
  }
  // Every environment deleted: the load makes the drawing's anew, with the next code.
  dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, false);
  ASSERT_NE(dict, nullptr);
  std::vector<std::u16string> keys;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) keys.emplace_back(it->name());
  delete it;
  for (const std::u16string& key : keys) {
    AcDbObjectId id;
    ASSERT_EQ(dict->remove(key.c_str(), id), Acad::eOk);
    ASSERT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(o->erase(), Acad::eOk);
    o->close();
  }
  ASSERT_EQ(dict->numEntries(), 0);
  dict->close();
  const std::string emptied = temp_path("environment_emptied.dxf"), remade = temp_path("environment_remade.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(emptied).c_str()), Acad::eOk);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string during = temp_path("environment_during.dxf"), after = temp_path("environment_after.dxf");
    t = run_host({"(ov4probe_open " + lisp_path(temp_path(std::string("environment_by_") + c.name + ".dwg")) + ")",
                  "_.ov4_rt", "(ov4probe_dxfout " + lisp_path(during) + ")", "_.ov4_stop",
                  "(ov4probe_dxfout " + lisp_path(after) + ")"},
                 &status, "", true);
    ASSERT_EQ(status, 0) << t;
    ASSERT_EQ(count(t, "probe: written with status 0\n"), 2u) << t;
    EXPECT_EQ(environments_of(during).current_names(), std::vector<std::u16string>{c.during}) << t;
    EXPECT_EQ(environments_of(after).current_names(), std::vector<std::u16string>{drawingEnvironment}) << t;
  }
  t = run_host({"(ov4probe_open " + lisp_path(emptied) + ")"}, &status, remade);
  ASSERT_EQ(status, 0) << t;
  const Environments again = environments_of(remade);
  EXPECT_EQ(again.names, std::vector<std::u16string>{drawingEnvironment});
  EXPECT_EQ(again.codes, std::vector<int>{codeGone + 1});
}

// The HDR sky dome follows the current environment in the host. An environment with the HDR
// background on is current and the camera takes the drawing's first one, where it is off: the
// render applies the current one (a dome inserted), the camera's (deleted) and, after the stop,
// the current one again (a new dome), whose handle the environment records; the drawing saved
// and opened again in the host keeps it. Rendering from no camera then applies an equal record:
// no dome is deleted or inserted.
TEST(PlugInInCadHost, TheSkyDomeFollowsTheCurrentEnvironmentInTheHost) {
  // The dome is the lights root's sky dome of the content-library namespace, registered as an
  // installation registers it.
  ss_test::stage_namespace();
  const Environments atLoad = open_loaded_sample("environment_dome");
  ASSERT_EQ(atLoad.codes.size(), 1u);
  const int drawingCode = atLoad.codes[0];
  const int litCode = take_codes(1);
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForWrite, false);
  ASSERT_NE(dict, nullptr);
  {
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; !it->done(); it->next()) {
      AcDbObject* o = nullptr;
      if (it->getObject(o, AcDb::kForWrite) != Acad::eOk) continue;
      if (auto* e = COV4EnvironmentStorage::cast(o)) e->SetCurrent(FALSE);
      o->close();
    }
    delete it;
  }
  COV4Doc rendering;
  COV4EnvironmentExtensions on;
  on.m_bOn = 1;
  on.m_iLuminosityIndex = 1;
  // A real image, one pixel in the radiance format: a missing one stops the model's load.
  const std::string sky = temp_path("sky.hdr");
  write_file(sky, std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n") + "\x80\x80\x80\x81");
  on.m_strFilename = wpath(sky).c_str();
  auto* lit = new COV4EnvironmentStorage(u"Lit", u"", litCode);
  ASSERT_TRUE(lit->ReadFromDocument(&rendering, &on));
  lit->SetCurrent(TRUE);
  AcDbObjectId id;
  ASSERT_EQ(dict->setAt(u"Lit", lit, id), Acad::eOk);
  lit->close();
  dict->close();
  set_current_camera(add_camera(drawingCode));
  const std::string fixture = temp_path("environment_dome.dwg"), rendered = temp_path("environment_dome_rendered.dwg"),
                    reopened = temp_path("environment_dome_reopened.dwg"),
                    again = temp_path("environment_dome_again.dxf");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(fixture).c_str()), Acad::eOk);
  auto lit_dome = [](const std::string& file) {
    const Environments f = environments_of(file);
    for (size_t i = 0; i < f.names.size(); ++i)
      if (f.names[i] == u"Lit") return f.domes[i];
    return std::u16string(u"?");
  };
  // Whether the current drawing holds the entity of the handle.
  auto alive = [](const std::u16string& handle) {
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (handle.empty() || curDoc()->database()->getAcDbObjectId(id, false, AcDbHandle(handle.c_str())) != Acad::eOk ||
        acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk)
      return false;
    e->close();
    return true;
  };

  int status = -1;
  const std::string during = temp_path("environment_dome_during.dxf");
  std::string t = run_host({"(ov4probe_open " + lisp_path(fixture) + ")", "_.ov4_rt", "(ov4probe_dxfout " + lisp_path(during) + ")",
                            "_.ov4_stop"},
                           &status, rendered, true);
  ASSERT_EQ(status, 0) << t;
  // While the camera's environment is current Lit still names the first dome, which is gone.
  const std::u16string first = lit_dome(during);
  EXPECT_FALSE(first.empty()) << t;
  EXPECT_FALSE(alive(first)) << s8(first.c_str());
  t = run_host({"(ov4probe_open " + lisp_path(rendered) + ")"}, &status, reopened, true);
  ASSERT_EQ(status, 0) << t;
  const std::u16string dome = lit_dome(reopened);
  EXPECT_NE(dome, first);
  EXPECT_TRUE(alive(dome)) << s8(dome.c_str());

  set_current_camera(AcDbObjectId());
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(fixture).c_str()), Acad::eOk);
  t = run_host({"(ov4probe_open " + lisp_path(fixture) + ")", "_.ov4_rt", "_.ov4_stop"}, &status, again, true);
  ASSERT_EQ(status, 0) << t;
  EXPECT_EQ(lit_dome(again), dome);
  EXPECT_TRUE(alive(dome));
}

namespace {

// The value the host printed for the expression evaluated at its command line ("" when absent).
std::string printed_value(const std::string& transcript, const std::string& expr) {
  const std::string head = "Command: " + expr + "\n";
  const size_t at = transcript.find(head);
  if (at == std::string::npos) return "";
  const size_t from = at + head.size();
  return transcript.substr(from, transcript.find('\n', from) - from);
}

// A drawing as ezdxf writes it: a line in model space and nothing of the product.
void write_fresh_drawing(const std::string& path) {
  int status = -1;
  const std::string out = run(python() + " -c 'import ezdxf,sys\n"
                                         "doc = ezdxf.new(\"R2010\")\n"
                                         "doc.modelspace().add_line((0, 0), (5, 0))\n"
                                         "doc.saveas(sys.argv[1])' " + path,
                              &status);
  ASSERT_EQ(status, 0) << out;
}

// The document storages of a drawing file as ezdxf reads them: "key handle" per entry of the
// storage dictionary.
std::string document_storages(const std::string& file) {
  int status = -1;
  const std::string out = run(python() + " -c 'import ezdxf,sys\n"
                                         "doc = ezdxf.readfile(sys.argv[1])\n"
                                         "d = doc.rootdict.get(\"OV4DOCUMENTSTORAGEDICT\")\n"
                                         "for k, v in (d.items() if d is not None else []):\n"
                                         "    print(k, v.dxf.handle if hasattr(v, \"dxf\") else v)' " + file,
                              &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// A drawing written by ezdxf, opened in the host with the plug-in, is new to the product: it gets
// the defaults (alpha channel on, the distance and material-id buffers, the layout's raytrace bit
// cleared), one compulsory model-scale question with the units of a decimal drawing, and its
// storage "Main". Opened again once saved, it is asked nothing and keeps its storage; a default
// changed meanwhile is not set again. With "ScaleDontAsk" set the question never comes.
TEST(PlugInInCadHost, ANewDrawingIsPreparedOnceAndAskedItsScaleOnce) {
  install_staged(false);
  CNKTRegistry registry;
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DefaultUnitsType");
  const std::string asked = "recorder: model scale asked, units 1, must choose 1\n";
  for (const DWORD dontAsk : {0u, 1u}) {
    SCOPED_TRACE(dontAsk);
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", dontAsk);
    const std::string tag = std::to_string(dontAsk), fresh = temp_path("fresh" + tag + ".dxf"),
                      once = temp_path("fresh_once" + tag + ".dxf"), twice = temp_path("fresh_twice" + tag + ".dxf");
    write_fresh_drawing(fresh);
    EXPECT_EQ(document_storages(fresh), "");
    int status = -1;
    // The alpha channel switched off again after the load, to be found off after the next.
    std::string t = run_host({"(ov4probe_open " + lisp_path(fresh) + ")", "(ov3_getvar 1350)", "(ov3_getvar 1300)",
                              "(ov3_setvar 1350 (- (ov3_getvar 1350) 16))"},
                             &status, once, false, {SCALE_RECORDER});
    ASSERT_EQ(status, 0) << t;
    ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
    EXPECT_EQ(count(t, "recorder: model scale asked"), dontAsk ? 0u : 1u) << t;
    if (!dontAsk) EXPECT_LT(t.find(asked), t.find("probe: opened with status 0\n")) << t;
    const int flags = std::atoi(printed_value(t, "(ov3_getvar 1350)").c_str());
    const int raytrace = std::atoi(printed_value(t, "(ov3_getvar 1300)").c_str());
    EXPECT_EQ(flags & 0x10, 0x10) << t;
    EXPECT_EQ(raytrace & (0x2000 | 0x8000 | 0x10000), 0x8000 | 0x10000) << t;
    const std::string storage = document_storages(once);
    EXPECT_EQ(storage.rfind("Main ", 0), 0u) << storage;
    EXPECT_EQ(count(storage, "\n"), 1u) << storage;

    t = run_host({"(ov4probe_open " + lisp_path(once) + ")", "(ov3_getvar 1350)"}, &status, twice, false,
                 {SCALE_RECORDER});
    ASSERT_EQ(status, 0) << t;
    ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
    EXPECT_EQ(count(t, "recorder: model scale asked"), 0u) << t;
    EXPECT_EQ(printed_value(t, "(ov3_getvar 1350)"), std::to_string(flags - 0x10)) << t;
    EXPECT_EQ(document_storages(twice), storage);
  }
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk");
}

namespace {

// The lighting zones of the current drawing: "key name dimmer" per entry of their dictionary.
std::string lighting_zones() {
  std::ostringstream o;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4LIGHTINGZONESTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return "";
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObject* obj = nullptr;
    if (it->getObject(obj, AcDb::kForRead) != Acad::eOk) continue;
    o << s8(it->name());
    if (auto* z = COV4LightingZoneStorage::cast(obj)) o << " " << s8(z->GetName()) << " " << z->GetValue();
    o << "\n";
    obj->close();
  }
  delete it;
  dict->close();
  return o.str();
}

// The lamps of a drawing file as ezdxf reads them: "x zone" per insert of the block "LAMP", the
// zone its lighting-zone data names ("-" without).
std::string lamp_zones(const std::string& file) {
  int status = -1;
  const std::string out = run(
      python() + " -c 'import ezdxf,sys\n"
      "for e in ezdxf.readfile(sys.argv[1]).modelspace().query(\"INSERT\"):\n"
      "    if e.dxf.name != \"LAMP\": continue\n"
      "    z = [v for c, v in e.get_xdata(\"OV4_LIGHTZONE\") if c == 1000] if e.has_xdata(\"OV4_LIGHTZONE\") else [\"-\"]\n"
      "    print(int(e.dxf.insert.x), \" \".join(z))' " + file,
      &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// A drawing of the previous version with two lighting zones, two lamps in its second zone and one in
// none, opened in the host with the plug-in: the two zones become lighting-zone storages under
// anonymous keys with their dimmers, the lamps of the second zone take its name and the other the
// main zone's; an insert that is no light is left alone. Saved, given one more old lamp of the
// second zone and opened again, nothing is converted: the new lamp stays without a zone and no
// storage is added.
TEST(PlugInInCadHost, AnOldDrawingsLightingZonesAreConvertedOnce) {
  install_staged(false);
  OV4RegisterZoneStorageClasses();
  acrxBuildClassHierarchy();
  const std::string lamps = temp_path("v3_lamps.dxf"), v3 = temp_path("v3.dxf"), once = temp_path("v3_once.dxf"),
                    more = temp_path("v3_more.dxf"), twice = temp_path("v3_twice.dxf");
  // Lamps tagged as the previous version tags lights (kind and zone id among its keyed values).
  const std::string tagged = "def lamp(msp, x, zone):\n"
                             "    e = msp.add_blockref(\"LAMP\", (x, 0))\n"
                             "    e.set_xdata(\"Orvista3\", [(1070, 2000), (1070, 1), (1070, 2100), (1070, zone)])\n"
                             "    e.set_xdata(\"OV3_LIGHT\", [(1070, 2000), (1070, 1)])\n";
  int status = -1;
  std::string out = run(python() + " -c 'import ezdxf,sys\n" + tagged +
                            "doc = ezdxf.new(\"R2010\")\n"
                            "for app in (\"Orvista3\", \"OV3_LIGHT\"): doc.appids.new(app)\n"
                            "doc.blocks.new(\"LAMP\").add_circle((0, 0), 0.5)\n"
                            "msp = doc.modelspace()\n"
                            "for x, zone in ((0, 2), (4, 2), (8, 0)): lamp(msp, x, zone)\n"
                            "msp.add_blockref(\"LAMP\", (12, 0))\n"
                            "doc.saveas(sys.argv[1])' " + lamps,
                        &status);
  ASSERT_EQ(status, 0) << out;
  // The previous version's zones, as its render host keeps them in the drawing.
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(lamps).c_str()), Acad::eOk);
  ASSERT_EQ(store_old_lighting_zones(), 1);
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(v3).c_str()), Acad::eOk);
  EXPECT_EQ(lamp_zones(v3), "0 -\n4 -\n8 -\n12 -\n");

  std::string t = run_host({"(ov4probe_open " + lisp_path(v3) + ")"}, &status, once);
  ASSERT_EQ(status, 0) << t;
  ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
  EXPECT_EQ(lamp_zones(once), "0 Stage\n4 Stage\n8 Main\n12 -\n");
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(once).c_str()), Acad::eOk);
  const std::string zones = lighting_zones();
  EXPECT_EQ(zones, "*A1 Hall 0.25\n*A2 Stage 0.5\n");

  out = run(python() + " -c 'import ezdxf,sys\n" + tagged +
                "doc = ezdxf.readfile(sys.argv[1])\n"
                "lamp(doc.modelspace(), 16, 2)\n"
                "doc.saveas(sys.argv[2])' " + once + " " + more,
            &status);
  ASSERT_EQ(status, 0) << out;
  t = run_host({"(ov4probe_open " + lisp_path(more) + ")"}, &status, twice);
  ASSERT_EQ(status, 0) << t;
  ASSERT_NE(t.find("probe: opened with status 0\n"), std::string::npos) << t;
  EXPECT_EQ(lamp_zones(twice), "0 Stage\n4 Stage\n8 Main\n12 -\n16 -\n");
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(twice).c_str()), Acad::eOk);
  EXPECT_EQ(lighting_zones(), zones);
}

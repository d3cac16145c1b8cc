// The network job submitter: the job description through the queue client, then the scene
// archive made by the host's transmittal of the freshly saved drawing.
#include <browser2/OV4QueueSubmitter.h>

#include <browser2/InfoZip.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <nkt/file_utils.h>
#include <win32/files.h>
#include <win32/text.h>

#include <string>

namespace {

void print_string(int id) {
  if (g_pOV4) acutPrintf(u"%s", g_pOV4->GetOV4String(id, false).Wide());
}

AcApDocument* current_drawing() { return acDocManagerPtr()->curDocument(); }

COV4Doc* drawing_document(AcApDocument* drawing) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && drawing ? toolkit->SpecificAcadDoc(drawing) : nullptr;
}

COV4View* drawing_view(AcApDocument* drawing) {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return manager && drawing ? manager->GetViewForDocument(drawing) : nullptr;
}

std::u16string wide(const std::string& ansi) { return ansi_to_utf16(ansi); }

void remove_file(const std::u16string& path) {
  if (!path.empty()) DeleteFileW(path.c_str());
}

// The host variable FILEDIA, set for the time of a scope and given its old value back.
class FileDialogsOff {
 public:
  FileDialogsOff() {
    resbuf value{};
    m_saved = acedGetVar(u"FILEDIA", &value) == RTNORM && value.restype == RTSHORT;
    if (m_saved) m_old = value.resval.rint;
    set(0);
  }
  ~FileDialogsOff() {
    if (m_saved) set(m_old);
  }
  FileDialogsOff(const FileDialogsOff&) = delete;
  FileDialogsOff& operator=(const FileDialogsOff&) = delete;

 private:
  static void set(short v) {
    resbuf value{};
    value.restype = RTSHORT;
    value.resval.rint = v;
    acedSetVar(u"FILEDIA", &value);
  }
  bool m_saved = false;
  short m_old = 1;
};

}  // namespace

BOOL COV4_NR_QueueSubmitter::IsServerActive() {
  OV4_TRACE();
  return CNRQueueClient().IsServerActive();
}

BOOL COV4_NR_QueueSubmitter::SubmitThisDocument() {
  OV4_TRACE();
  print_string(50602);
  if (!IsServerActive()) {
    acutPrintf(u"No active Mill.\n");
    return FALSE;
  }
  AcApDocument* drawing = current_drawing();
  if (!drawing) {
    acutPrintf(u"No active doc.\n");
    return FALSE;
  }
  // A drawing never saved has no folder: there is nothing to transmit.
  if (NKTGetFolder(drawing->fileName()).IsEmpty()) {
    print_string(50603);
    return FALSE;
  }
  CNRJobInfo job(OV4_NR_PLUGIN_ID, m_jobName.Ansi(), m_jobOwner.Ansi(), m_priority);
  if (!QueueInfoFile(&job)) {
    print_string(50604);
    return FALSE;
  }
  acutPrintf(u"Queue info file.\n");
  if (QueueSceneDescriptionFile(&job)) return TRUE;
  // A description whose archive never came would stay in the queue as a job nobody can render.
  remove_file(wide(job.InfoFilePath()));
  return FALSE;
}

BOOL COV4_NR_QueueSubmitter::QueueInfoFile(CNRJobInfo* job) {
  OV4_TRACE();
  if (!job) {
    acutPrintf(u"No submitter.\n");
    return FALSE;
  }
  AcApDocument* drawing = current_drawing();
  if (!drawing) {
    acutPrintf(u"No active doc.\n");
    return FALSE;
  }
  COV4View* view = drawing_view(drawing);
  if (!view) {
    acutPrintf(u"No active view.\n");
    return FALSE;
  }
  int width = 0, height = 0;
  view->Resolution(width, height);
  job->AddValue("rootdwg", utf16_to_ansi(drawing->fileName()).c_str());
  job->AddValue("QueuedAs2000", std::to_string(m_queueAs2000).c_str());
  job->AddValue("nr_job_minimumsliceheight", "32");
  job->AddValue("nr_job_heightinpixels", std::to_string(height).c_str());
  const int code = job->QueueInfoFile();
  if (code != 0) {
    acutPrintf(u"Error submitting doc info %d\n", code);
    return FALSE;
  }
  return TRUE;
}

BOOL COV4_NR_QueueSubmitter::QueueSceneDescriptionFile(CNRJobInfo* job) {
  OV4_TRACE();
  if (!job) {
    acutPrintf(u"No submitter.\n");
    return FALSE;
  }
  char archive[MAX_PATH] = {};
  if (job->GetSceneArchivePath(archive, MAX_PATH) != 0) {
    acutPrintf(u"No sdf path.\n");
    return FALSE;
  }
  const std::u16string archivePath = wide(archive), package = archivePath + u".zip";
  bool saved = false;
  {
    FileDialogsOff noDialogs;
    // The drawing's content storage keeps the factory libraries' content too while the package is
    // made, so that the workers find every library item the drawing uses.
    if (g_pOV4) g_pOV4->SetFactoryLibsStoredWithDWG(TRUE);
    // The package holds the drawing as last saved: without this save the workers would render an
    // older drawing than the user's.
    saved = acedCommand(RTSTR, u"_.qsave", RTNONE) == RTNORM;
    if (saved)
      acedCommand(RTSTR, u"_.-etransmit", RTSTR, u"_z", RTSTR, archivePath.c_str(), RTSTR, u"", RTSTR, u"_n", RTSTR,
                  m_queueAs2000 ? u"2000" : u"", RTSTR, u"_n", RTSTR, u"_y", RTSTR, u"_n", RTSTR, u"", RTNONE);
    if (g_pOV4) g_pOV4->SetFactoryLibsStoredWithDWG(FALSE);
  }
  if (!saved) {
    acutPrintf(u"Cannot save drawing\n");
    return FALSE;
  }
  // The solution goes into the package before it takes the archive's name: the queue manager takes
  // a job as soon as its archive is there, and must not find one without its solution.
  if (m_includeRadiosity && !AddRadiosityFile(archivePath.c_str(), package.c_str())) {
    remove_file(package);
    acutPrintf(u"Failed to include radiosity file\n");
    return FALSE;
  }
  if (!MoveFileW(package.c_str(), archivePath.c_str())) {
    remove_file(package);
    acutPrintf(u"Cannot move file\n");
    return FALSE;
  }
  return TRUE;
}

BOOL COV4_NR_QueueSubmitter::AddRadiosityFile(const WCHAR* archivePath, const WCHAR* packagePath) {
  OV4_TRACE();
  if (!packagePath) packagePath = archivePath;
  if (!archivePath || !*archivePath || !*packagePath || !NKTFileExists(packagePath)) return FALSE;
  AcApDocument* drawing = current_drawing();
  COV4Doc* document = drawing_document(drawing);
  if (!document || !drawing_view(drawing)) return FALSE;
  if (document->RadiosityModelExists() <= 0) {
    RunAcadCommand(u"_.ov4_radm ");
    if (document->RadiosityModelExists() <= 0) return FALSE;
  }
  WCHAR temp[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH, temp) == 0) return FALSE;
  const CNKTString radiosity = CNKTString(temp) + NKTGetFileTitle(archivePath) + u".rad";
  acedCommand(RTSTR, u"_.-OV4_SAVERADIOSITY", RTSTR, radiosity.Wide(), RTNONE);
  if (!NKTFileExists(radiosity.Wide())) return FALSE;
  CInfoZip zip;
  if (!zip.Initialize()) return FALSE;
  const WCHAR* files[] = {radiosity.Wide()};
  return zip.AddFiles(packagePath, files, 1);
}

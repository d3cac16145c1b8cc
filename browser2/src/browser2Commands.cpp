// The command table and the handlers of its rendering, render-settings and job commands; the
// two empty commands do nothing. The other handlers live with the areas they work on.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4QueueNRJobDlg.h>
#include <browser2/OV4QueueSubmitter.h>
#include <browser2/OV4RaytraceSettingsDlg.h>
#include <browser2/OV4BatchManagerDlg.h>
#include <browser2/OV4RenderCommandServices.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <browser2/OV4EnvironmentManager.h>
#include <rxmfcapi.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/browser2Commands.h>

// A new environment of the current drawing from a scheme file the person picks, through the
// drawing's environments panel.
void ov4_LoadEnvironment() {
  OV4_TRACE();
  // Without the application object no manager is asked for, and without a manager for the current
  // drawing the command ends silently.
  if (COV4EnvironmentManager* manager = g_pOV4 ? g_pOV4->GetEnvironmentManager(acDocManagerPtr()->curDocument()) : nullptr)
    manager->LoadEnvironmentFromFile();
}

// The environment selected in the current drawing's panel into a scheme file the person names.
void ov4_SaveEnvironment() {
  OV4_TRACE();
  if (COV4EnvironmentManager* manager = g_pOV4 ? g_pOV4->GetEnvironmentManager(acDocManagerPtr()->curDocument()) : nullptr)
    manager->SaveSelectedEnvironmentToFile();
}

// The render panel forward and the raytrace layout current (made first when needed).
void ov4_ov4_rt() {
  OV4_TRACE();
  // The panel opens even when no drawing is current; only the layout switch below needs one.
  if (COV4DockerManager* dockers = OV4GetDockerManager()) dockers->OpenDocker(8, FALSE);
  if (AcApDocument* doc = acDocManagerPtr()->curDocument())
    if (COV4LayoutControl* control = g_pOV4 ? g_pOV4->GetLayoutControlManager(doc) : nullptr) control->SwitchToRaytrace();
}
// Prints the image of the current drawing's raytrace window.
void ov4_printimage() {
  OV4_TRACE();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  // Each link of this chain may be missing: the application object, the drawing, its layout
  // control. A null control then makes the window null too, and nothing is printed.
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  if (auto* window = control ? dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE)) : nullptr)
    window->PrintImage();
}

// The help, information and miscellaneous commands are in browser2Commands2.cpp.

// ---- Rendering ----

namespace {

// Null once the application object is gone, so the commands that come through here test the result
// before they use it.
COV4RenderingServer* rendering_server() { return g_pOV4 ? g_pOV4->GetRenderingServer() : nullptr; }

// The loop's steps without its end: messages dispatched while a drawing renders, until the
// rendering ends or Escape is pressed on the raytrace layout.
void run_render_loop() {
  if (!g_pOV4) return;
  // The flag is raised here but not lowered: both callers clear it after the loop, and ray_trace
  // does so even when it never entered the loop.
  g_pOV4->SetRenderingInModalLoop(TRUE);
  // The application object is tested again on every pass, because a dispatched message can run the
  // unload handler, which deletes it and sets the pointer to null. The loop also ends when
  // PumpWaitingMessages returns false.
  while (g_pOV4 && g_pOV4->GetCurrentlyRenderingDocument() && PumpWaitingMessages()) {
  }
}

// Shared body of the two render commands: 0 comes from ov4_OV4_RT and 1 from ov4_OV4_RTW, and the
// value goes on to the server unchanged. The call returns at once unless the drawing's view
// renders to the viewport, in which case it pumps messages until the rendering is over.
void ray_trace(int renderWindowOnly) {
  COV4RenderingServer* server = rendering_server();
  if (!server) return;
  server->StartRendering(renderWindowOnly, 1);
  // Only a rendering into the host's viewport keeps the command until it ends.
  AcApDocument* doc = g_pOV4->GetCurrentlyRenderingDocument();
  // The view is looked up from the document that is rendering now, not from the current one. If
  // the start failed or has already finished, that document is null, the view stays null and no
  // loop runs.
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  if (COV4View* view = doc && manager ? manager->GetViewForDocument(doc) : nullptr)
    if (view->RenderToViewport()) run_render_loop();
  // The pointer is tested again because the loop may have dispatched the unload.
  if (g_pOV4) g_pOV4->SetRenderingInModalLoop(FALSE);
}

}  // namespace

// Waits for whatever rendering is under way, whichever command began it. With nothing rendering,
// the loop's condition fails on its first test and only the flag is set and cleared.
void OV4ModalRenderLoop() {
  run_render_loop();
  if (g_pOV4) g_pOV4->SetRenderingInModalLoop(FALSE);
}

void ov4_OV4_RT() {
  OV4_TRACE();
  ray_trace(0);
}

void ov4_OV4_RTW() {
  OV4_TRACE();
  ray_trace(1);
}

// Starts like ov4_OV4_RT but does not return before the rendering ends. If it went into the
// viewport, the first call has already waited and the second loop ends at once; if not, the second
// loop does the waiting.
void ov4_OV4_RTM() {
  OV4_TRACE();
  ov4_OV4_RT();
  OV4ModalRenderLoop();
}

// Returns as soon as DoRadiosity does; ov4_OV4_RADM is the form that goes on to wait in the
// message loop.
void ov4_OV4_RAD() {
  OV4_TRACE();
  if (COV4RenderingServer* server = rendering_server()) server->DoRadiosity();
}

void ov4_OV4_RADM() {
  OV4_TRACE();
  ov4_OV4_RAD();
  OV4ModalRenderLoop();
}

void ov4_OV4_STOP() {
  OV4_TRACE();
  if (!g_pOV4) return;
  // Set first: the AutoLISP render functions read it once their loop has ended.
  g_pOV4->SetRenderingTerminatedFlag(TRUE);
  // The server is told after the flag is set, so that a loop ended by this call finds the flag
  // already raised.
  if (COV4RenderingServer* server = rendering_server()) server->OnRtStop();
}

// ---- Render settings, batch jobs and network jobs ----

namespace {

// Makes a submitter just for this question and turns its BOOL into the bool that the service
// table's entry returns.
bool queue_server_active() { return COV4_NR_QueueSubmitter().IsServerActive() != FALSE; }
// Fills the job only after OK, so a cancelled dialog leaves it untouched. It sets the index of the
// priority, not the priority itself: the command maps the index afterwards for the dialog and the
// prompts alike.
int network_job_dialog(OV4NetworkJob& job) {
  COV4QueueNRJobDlg dialog(acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return IDCANCEL;
  job.name = dialog.GetJobName();
  job.owner = dialog.GetJobOwner();
  job.priorityIndex = dialog.GetPriorityIndex();
  job.queueAs2000 = dialog.GetQueueAs2000();
  return IDOK;
}
// Reads job.priority and never job.priorityIndex, so the caller must have mapped the index first.
// The result of SubmitThisDocument goes back as it is, and the command prints a message when it is
// FALSE.
BOOL submit_network_job(const OV4NetworkJob& job) {
  COV4_NR_QueueSubmitter submitter;
  submitter.SetJobName(job.name);
  submitter.SetJobOwner(job.owner);
  submitter.SetQueueAs2000(job.queueAs2000);
  submitter.SetPriority(job.priority);
  submitter.SetIncludeRadiosity(job.includeRadiosity);
  return submitter.SubmitThisDocument();
}
// The initialisers are matched to the members by position. A member added to or moved in
// OV4RenderCommandServices needs the same change here, and a line in OV4SetRenderCommandServices.
constexpr OV4RenderCommandServices kStandingServices = {OV4RenderSettingsSheet, OV4BatchManagerDialog,  OV4BatchJobCount,
                                                        OV4RunBatchJob,         queue_server_active,   network_job_dialog,
                                                        submit_network_job,     OV4CameraRenderSettingsSheet};
// The table the commands call through. They do not test its entries for null, which holds because
// it starts as a full copy and the setter below replaces an entry only with a non-null one.
OV4RenderCommandServices g_services = kStandingServices;

// Gives an empty string when there is no application object. The English form is asked for only
// for the keywords of option prompts.
CString ov4_text(int id, bool english = false) {
  return g_pOV4 ? CString(g_pOV4->GetOV4String(id, english).Wide()) : CString();
}

}  // namespace

// Replaces single services and leaves the others standing. The table is reset first, so
// replacements do not add up over calls: setting only batchJobCount and then only runBatchJob
// leaves just runBatchJob replaced. A null argument restores all of them.
void OV4SetRenderCommandServices(const OV4RenderCommandServices* services) {
  g_services = kStandingServices;
  if (!services) return;
  if (services->renderSettingsSheet) g_services.renderSettingsSheet = services->renderSettingsSheet;
  if (services->batchManagerDialog) g_services.batchManagerDialog = services->batchManagerDialog;
  if (services->batchJobCount) g_services.batchJobCount = services->batchJobCount;
  if (services->runBatchJob) g_services.runBatchJob = services->runBatchJob;
  if (services->queueServerActive) g_services.queueServerActive = services->queueServerActive;
  if (services->networkJobDialog) g_services.networkJobDialog = services->networkJobDialog;
  if (services->submitNetworkJob) g_services.submitNetworkJob = services->submitNetworkJob;
  if (services->cameraSettingsSheet) g_services.cameraSettingsSheet = services->cameraSettingsSheet;
}

// Lets code outside this file reach the camera sheet through the same replaceable table, whose own
// entry is private to this file.
int OV4CameraSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, const WCHAR* saveName, int saveType) {
  return g_services.cameraSettingsSheet(view, caption, parent, saveName, saveType);
}

void ov4_rendersettings() {
  OV4_TRACE();
  if (!g_pOV4) return;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  COV4View* view = doc && manager ? manager->GetViewForDocument(doc) : nullptr;
  CMyOv3Toolkit* toolkit = g_pOV4->GetToolkitObject();
  COV4Doc* rdoc = toolkit ? toolkit->SpecificAcadDoc(doc) : nullptr;
  if (!view || !rdoc) return;
  // Comes before the copy below, so that the sheet opens on the view's current settings.
  view->GetCurrentRaytraceSettings();
  // The sheet edits a copy: Cancel leaves the drawing's settings as they were.
  COV4View temporary(doc, rdoc, u"Temp");
  temporary.CopyFromView(view);
  int result = IDCANCEL;
  {
    // The override lasts for this inner block only: it ends with the sheet, before the settings
    // are copied back and the others are told.
    COV4ResourceOverride localized(true);
    result = g_services.renderSettingsSheet(&temporary, ov4_text(30000), acedGetAcadFrame(), 0, TRUE);
  }
  if (result != IDOK) return;
  // The order matters: the edited values reach the drawing's view first, are saved from there, and
  // only then do the sinks and the property display hear of the change and find the new values.
  view->CopyFromView(&temporary);
  view->SaveCurrentRaytraceSettings();
  if (COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager()) sinks->OnRaytraceSettingsChanged(doc);
  OV4PropertyRefresh();
}

// Gets a job name either from the dialog or from a prompt, then runs that job. Both ways meet in
// the last test, so an empty name runs nothing.
void ov4_OV4_BATCHMANAGER() {
  OV4_TRACE();
  if (!g_pOV4) return;
  COV4ResourceOverride localized(true);
  CString job;
  if (IsInteractiveCommand()) {
    // Only the result 174 goes on to run a job; after any other result the name in job is ignored.
    if (g_services.batchManagerDialog(job) != 174) return;
  } else {
    // The prompt has no list to choose from, so a drawing without jobs is answered with a message
    // instead of a question.
    if (g_services.batchJobCount(acDocManagerPtr()->curDocument()) <= 0) {
      acutPrintf(u"\n%s\n", LPCWSTR(ov4_text(50890)));
      return;
    }
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(ov4_text(50891));
    if (!prompt.GetString(job)) return;
  }
  if (!job.IsEmpty()) g_services.runBatchJob(job);
}

// Collects a job in stages: the dialog or the prompts fill the name, owner, priority index and
// queue choice, then the priority and the radiosity flag are derived, and the finished job goes to
// the submitter. Leaving any prompt or the dialog early submits nothing.
void ov4_ov4_QueueNetworkRenderJob() {
  OV4_TRACE();
  if (!g_pOV4) return;
  ov4_switchtomodel();
  // Asked before the dialog and the prompts, so nobody fills in a job that cannot be queued.
  if (!g_services.queueServerActive()) {
    acutPrintf(u"%s", LPCWSTR(ov4_text(50600)));
    return;
  }
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  OV4NetworkJob job;
  if (IsInteractiveCommand()) {
    COV4ResourceOverride localized(true);
    if (g_services.networkJobDialog(job) != IDOK) return;
  } else {
    COV4ScriptingMgr prompt;
    prompt.SetPrompt(ov4_text(50840));
    if (!prompt.GetString(job.name)) return;
    prompt.SetPrompt(ov4_text(50841));
    if (!prompt.GetString(job.owner)) return;
    // An option prompt: the options with their local and English keywords, then the text.
    auto ask = [&prompt](int textId, std::initializer_list<int> options, int& index) {
      // One prompt object serves all the questions, so the options of the previous one must go
      // first; otherwise the second question would still offer the four priorities.
      prompt.Clear();
      for (int id : options) prompt.AddOption(ov4_text(id), ov4_text(id, true));
      CString list, text;
      prompt.GetOptionList(list);
      // With the text "Priority" and the list "[Low/High]" the prompt reads "Priority [Low/High]:
      // ".
      text.Format(u"%s %s: ", LPCWSTR(ov4_text(textId)), LPCWSTR(list));
      prompt.SetPrompt(text);
      return prompt.GetOption(index) != FALSE;
    };
    // The index counts from 0 in the order of this list, so the order must agree with kPriorities
    // below: the third option, 50845, gives index 2 and so priority 70.
    if (!ask(50842, {50843, 50844, 50845, 50846}, job.priorityIndex)) return;
    int queueAs2000 = 0;
    if (!ask(50847, {1, 2}, queueAs2000)) return;
    // The index is turned round: the first option, index 0, stores 1 and the second stores 0.
    job.queueAs2000 = queueAs2000 == 0 ? 1 : 0;
  }
  static const int kPriorities[4] = {10, 50, 70, 90};
  // An index outside 0 to 3 gets 50, the same as index 1, so the array is never read out of
  // bounds.
  job.priority = job.priorityIndex >= 0 && job.priorityIndex < 4 ? kPriorities[job.priorityIndex] : 50;
  CMyOv3Toolkit* toolkit = g_pOV4->GetToolkitObject();
  if (COV4Doc* rdoc = toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr)
    if (rdoc->RadiosityModelExists() > 0 || rdoc->RenderMethod() == 1) job.includeRadiosity = 1;
  if (!g_services.submitNetworkJob(job)) acutPrintf(u"%s", LPCWSTR(ov4_text(50601)));
}

// Loads the model of the current drawing and then shows the render preview. The drawing is locked
// for the whole command, and the command gives up if the lock fails.
void ov4_ov4_loadmodel() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  CMyOv3Toolkit* toolkit = g_pOV4->GetToolkitObject();
  COV4Doc* rdoc = toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
  // A load that is already running must not be started again, for example when the command is
  // repeated before the first load has ended.
  if (!rdoc || rdoc->IsLoadingModel()) return;
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  if (COV4View* view = manager ? manager->GetViewForDocument(doc) : nullptr) view->SetCurrentWalkaboutDisplayMode(1);
  // The model layout is made current before the load; the switch to the preview comes last, when
  // LoadModel has returned.
  if (AcApLayoutManager* layouts = COV4::LayoutManager()) layouts->setCurrentLayout(GetModelSpaceLayoutName());
  if (manager) manager->LoadModel(doc, 1);
  if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(doc)) control->SwitchToRenderPreview();
}

// Registered twice, as a place holder of two ids the product keeps; it does nothing.
void ov4_emptycommand() { OV4_TRACE(); }

namespace {

// The ids 90067 to 90070, 90105 and 90111 belong to the loader's own commands: none of them here.
const OV4CommandRow kCommands[] = {
    {90000, 0, ov4_OV4_RADM},
    {90001, 0, ov4_OV4_RTM},
    {90002, 0, ov4_OV4_RT},
    {90003, 0, ov4_OV4_RTW},
    {90004, 0, ov4_OV4_RAD},
    {90005, 0, ov4_OV4_STOP},
    {90006, 0, ov4_OV4_BATCHMANAGER},
    {90007, 2, ov4_OV4_MAPPING},
    {90008, 2, ov4_OV4_ASSIGNMATERIALBYOBJECT},
    {90009, 0, ov4_OV4_TRANSPORT},
    {90010, 2, ov4_OV4_DECALSANDWAVES},
    {90011, 0, ov4_OV4_FLOORELEVATIONS},
    {90012, 0, ov4_OV4_MODELSCALE},
    {90013, 1, ov4_ov4_contentcheck},
    {90014, 0, ov4_ov4_contentbrowser},
    {90015, 6, ov4_emptycommand},
    {90016, 0, ov4_cameraregen},
    {90017, 0, ov4_switchtomodel},
    {90018, 0, ov4_switchtowalkabout},
    {90019, 0, ov4_rendersettings},
    {90020, 0, ov4_switchtoraytrace},
    {90021, 1, ov4_ov4},
    {90022, 0, ov4_ov4_environmentbrowser},
    {90023, 0, ov4_ov4_materialbrowser},
    {90024, 0, ov4_ov4_statistics},
    {90025, 0, ov4_ov4_clippingplanebrowser},
    {90026, 0, ov4_ov4_plantbrowser},
    {90027, 0, ov4_ov4_lightbrowser},
    {90028, 0, ov4_ov4_rpcbrowser},
    {90029, 3, ov4_ov4_rt},
    {90030, 0, ov4_OV4_CAMERABROWSER},
    {90031, 0, ov4_ov4_rp},
    {90032, 0, ov4_ov4_loadmodel},
    {90033, 3, ov4_ov4_camera},
    {90034, 3, ov4_ov4_plant},
    {90035, 3, ov4_ov4_light},
    {90036, 3, ov4_ov4_panorama},
    {90037, 3, ov4_ov4_rpc},
    {90038, 0, ov4_ov4_QueueNetworkRenderJob},
    {90039, 0, ov4_ov4_TagPlant},
    {90040, 0, ov4_ov4_UntagPlant},
    {90041, 7, ov4_ov4_TagLight},
    {90042, 0, ov4_ov4_UntagLight},
    {90043, 0, ov4_ov4_PanoramaNetwork},
    {90044, 0, ov4_ov4_WriteVRMLFile},
    {90045, 0, ov4_ov4_WriteWalkaboutImage},
    {90046, 0, ov4_ov4_PickPerspective},
    {90047, 0, ov4_ov4_SaveRenderedImage},
    {90048, 0, ov4_ov4_SaveRadiosityModel},
    {90049, 0, ov4_ov4_LoadRadiosityModel},
    {90050, 0, ov4_ov4_MaterialLibraries},
    {90051, 0, ov4_ov4_PlantLibraries},
    {90052, 0, ov4_ov4_LightingLibraries},
    {90053, 0, ov4_ov4_Options},
    {90054, 0, ov4_togglelogging},
    {90055, 0, ov4_resetwalkaboutcamera},
    {90056, 0, ov4_camerafromnamedview},
    {90057, 0, ov4_savetoautocadview},
    {90058, 0, ov4_setaswalkaboutcamera},
    {90059, 0, ov4_setfromexistingcamera},
    {90060, 0, ov4_getautocadview},
    {90061, 0, ov4_settonamedview},
    {90062, 0, ov4_ov4_start},
    {90063, 0, ov4_orvistawebsite},
    {90064, 0, ov4_checkforupdates},
    {90065, 0, ov4_newsgroup},
    {90066, 0, ov4_lumidesk},
    {90071, 1, ov4_dismissfloatingmanagers},
    {90072, 1, ov4_togglefloatingmanagers},
    {90073, 2, ov4_objectproperties},
    {90074, 0, ov4_setautocadviewfromcamera},
    {90075, 0, ov4_printimage},
    {90076, 0, ov4_openimageineditor},
    {90077, 0, ov4_openimageinviewer},
    {90078, 0, ov4_resetmaterialassignment},
    {90079, 2, ov4_editcamera},
    {90080, 2, ov4_editclippingplane},
    {90081, 6, ov4_multiplelightedit},
    {90082, 2, ov4_multipleplantedit},
    {90083, 2, ov4_editrpc},
    {90084, 0, ov4_pickcameraeye},
    {90085, 0, ov4_pickcameratarget},
    {90086, 0, ov4_ov4_clippingplane},
    {90087, 1, ov4_ov4_restoreDockers},
    {90088, 0, ov4_ov4_SaveSchemeFile},
    {90089, 0, ov4_ov4_LoadSchemeFile},
    {90090, 3, ov4_parallelview},
    {90091, 4, ov4_missingmaterialcount},
    {90092, 0, ov4_duplicatewalkaboutcamera},
    {90093, 0, ov4_LoadPlanting},
    {90094, 0, ov4_SavePlanting},
    {90095, 0, ov4_LoadLighting},
    {90096, 0, ov4_SaveLighting},
    {90097, 0, ov4_LoadEnvironment},
    {90098, 0, ov4_SaveEnvironment},
    {90099, 0, ov4_LoadMaterials},
    {90100, 0, ov4_SaveMaterials},
    {90101, 0, ov4_LoadRaytraceSettings},
    {90102, 0, ov4_SaveRaytraceSettings},
    {90103, 0, ov4_LoadExposure},
    {90104, 0, ov4_SaveExposure},
    {90106, 0, ov4_purgeenvironmentimages},
    {90107, 0, ov4_walkaboutcameravisibility},
    {90108, 1, ov4_printactivecommands},
    {90109, 0, ov4_removestraywalkaboutcameras},
    {90110, 0, ov4_CreateCameraFromNamedView},
    {90112, 1, ov4_emptyimagecache},
    {90113, 1, ov4_helpcommand},
    {90114, 0, ov4_about},
    {90115, 0, ov4_userguide},
    {90116, 0, ov4_showtoolbars},
    {90117, 0, ov4_networkrenderinfo},
    {90118, 0, ov4_emptycommand},
};

}  // namespace

// The span points at the constant table itself, so it stays valid for as long as the plug-in is
// loaded.
std::span<const OV4CommandRow> OV4CommandTable() { return kCommands; }

// Called once the localized strings are ready. The group should be the one the unload handler
// removes from the command stack, or the commands would outlive their handlers.
void RegisterOV4Commands(const WCHAR* group) {
  OV4_TRACE();
  for (const OV4CommandRow& row : kCommands) RegisterOV4Command(group, row.id, row.flags, row.handler);
}

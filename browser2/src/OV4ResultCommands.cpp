// The commands that move rendering results in and out of the drawing: the rendered and the
// walkabout image, the radiosity solution, a VRML export, the nodes of a panorama rendered one by
// one, and the rendered image opened in the image editor or the shell's viewer.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LispFunctions.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4Variables.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <adscodes.h>
#include <nkt/bitmap.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov3objects/radiosity_display.h>
#include <ov3objects/utility.h>
#include <ov4acobjects/panorama.h>
#include <rxmfcapi.h>
#include <win32/processthreads.h>
#include <win32/shellapi.h>
#include <win32/text.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

AcApDocument* current() { return acDocManagerPtr()->curDocument(); }

// Gives null when the host has no frame window, so a dialog or shell call that takes the result
// simply gets no owner.
HWND frame_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->GetSafeHwnd() : nullptr;
}

// A file name asked on the command line: FALSE for a cancel or an empty answer.
BOOL ask_file(int promptId, CString& path) {
  COV4ScriptingMgr prompt;
  prompt.SetPrompt(OV4Text(promptId));
  return prompt.GetString(path) && !path.IsEmpty();
}

// A file chosen in a file dialog over the host's frame: FALSE for a cancel.
BOOL choose_file(BOOL open, const WCHAR* extension, const WCHAR* initialName, const CString& filter, CString& path) {
  COV4ResourceOverride localized(true);
  COV4SSBaseFileDialog dialog(open, extension, initialName, 6, filter, acedGetAcadFrame());
  if (dialog.DoModal() != IDOK) return FALSE;
  path = dialog.GetPathName();
  return TRUE;
}

// The images handed to the editor and the viewer: kept while a program may still read them, and
// removed when the plug-in unloads.
struct TemporaryImages {
  std::mutex lock;
  std::vector<std::u16string> files;
  ~TemporaryImages() {
    for (const std::u16string& file : files) DeleteFileW(file.c_str());
  }
};
// The list is built on first use, so a session that makes no temporary image has nothing to remove
// at unload. OV4MakeTemporaryImageName takes the lock before it adds a name.
TemporaryImages& temporary_images() {
  static TemporaryImages images;
  return images;
}

}  // namespace

// Reserves a new, empty file in the temporary folder and gives back its full name; the caller then
// writes the image into it. The path is set only on success. The file is on the removal list from
// then on, even if the caller's save fails.
BOOL OV4MakeTemporaryImageName(const WCHAR* extension, CString& path) {
  WCHAR folder[260] = {};
  if (!GetTempPathW(260, folder)) return FALSE;
  CNKTString base(folder);
  // The format below adds its own backslash, so "C:\Temp\" becomes "C:\Temp" here and the result
  // reads "C:\Temp\ov4tmp_41.bmp", not a name with two backslashes.
  NKTRemoveTrailingBackslash(base);
  // The seed has a resolution of one second, so two calls within the same second draw the same
  // numbers. The second call then meets the first one's file, and the exclusive creation below
  // moves it on to the next number.
  srand(unsigned(time(nullptr)));
  rand();
  // Made exclusively: a name another file has already is never overwritten.
  for (int attempt = 0; attempt < 32768; ++attempt) {
    CString candidate;
    candidate.Format(u"%s\\ov4tmp_%d%s", base.Wide(), rand(), extension);
    HANDLE file = CreateFileW(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // Only a name already taken is worth another number. Any other error, such as a folder that
      // can't be written to, would come back on each attempt, so it ends the search at once.
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return FALSE;
    }
    // Closed but not deleted: the empty file holds the name until the image is written over it.
    CloseHandle(file);
    TemporaryImages& images = temporary_images();
    std::lock_guard<std::mutex> hold(images.lock);
    images.files.emplace_back(LPCWSTR(candidate));
    path = candidate;
    return TRUE;
  }
  return FALSE;
}

BOOL OV4StartImageEditor(const WCHAR* editor, const WCHAR* image) {
  // Both quoted: a folder with blanks must not end the program's path or split the image's.
  const std::u16string line = u"\"" + std::u16string(editor) + u"\" \"" + std::u16string(image) + u"\"";
  // WinExec takes a narrow command line, hence the conversion. It starts the program without
  // waiting for it to end, so the image has to outlive this call.
  return WinExec(utf16_to_ansi(line).c_str(), SW_SHOWNORMAL) > 32 ? TRUE : FALSE;
}

// ---- The panorama ----

void RenderPanoramaNetwork(const WCHAR* name, BOOL showNodeDialog) {
  OV4_TRACE();
  COV4Doc* doc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!g_pOV4 || !doc || !view || !name) return;
  COv4AcPanorama* panoramas = doc->Panoramas();
  if (!panoramas) return;
  // The drawing's view as it was, given back at the end.
  COV4View kept(current(), doc, u"Pan");
  kept.CopyFromView(view);
  bool taken = false, stopped = false;
  for (COv4AcPanorama* panorama = panoramas; panorama && !stopped; panorama = panorama->Next()) {
    const WCHAR* panoramaName = panorama->Name();
    if (!panoramaName || u16icmp(panoramaName, name) != 0) continue;
    std::vector<CString> ticked;
    bool every = true;
    if (showNodeDialog) {
      COV4ResourceOverride localized(true);
      // A cancel passes over this panorama only. If no other one is taken, the message after the
      // loop is printed, just as for a name that matches nothing.
      if (OV4CommandDialogs().panoramaNodeDialog(panorama, acedGetAcadFrame(), ticked) != IDOK) continue;
      every = false;
    }
    taken = true;
    // Written once per panorama, before the first of its frames.
    panorama->WritePanoramaInfo();
    for (COv4AcPanoramaNode* node = panorama->Nodes(); node; node = node->Next()) {
      if (!every) {
        const WCHAR* nodeName = node->Name() ? node->Name() : u"";
        bool checked = false;
        // Ticked nodes are known by name alone, so two nodes with the same name are rendered
        // together. A node without a name counts as the empty name.
        for (const CString& t : ticked) checked = checked || u16icmp(t, nodeName) == 0;
        if (!checked) continue;
      }
      node->SetupView(view);
      // Set only around the rendering of a node and cleared straight after it, so that later
      // renderings don't find it still set.
      g_pOV4->SetSpecialViewLoaded(1);
      ov4_OV4_RTM();
      // The global pointer is tested again because the rendering has run in between and the next
      // lines go through it.
      if (!g_pOV4) return;
      g_pOV4->SetSpecialViewLoaded(0);
      // A terminated rendering leaves both loops before WriteFrame, so no frame is written for
      // that node. Frames of earlier nodes stay, and the code after the loops still frees the list
      // and restores the view.
      if (g_pOV4->RenderingWasTerminated()) {
        stopped = true;
        break;
      }
      node->WriteFrame(view);
    }
  }
  if (!taken) acutPrintf(u"%s", LPCWSTR(OV4Text(20801)));
  doc->FreePanoramaList(panoramas);
  // SetupView has changed the drawing's view for each node; this undoes it before the settings
  // change is announced.
  view->CopyFromView(&kept);
  OV4RaiseSettingsChanged();
}

// Interactively the panorama is chosen from a list and its nodes are then ticked in a dialog. On
// the command line the name is checked here first, and all nodes are rendered without a dialog.
void ov4_ov4_PanoramaNetwork() {
  OV4_TRACE();
  if (!g_pOV4) return;
  if (IsInteractiveCommand()) {
    CString chosen;
    {
      COV4ResourceOverride localized(true);
      if (OV4CommandDialogs().genericListDialog(5, acedGetAcadFrame(), chosen) != IDOK) return;
    }
    RenderPanoramaNetwork(chosen, TRUE);
    return;
  }
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return;
  COv4AcPanorama* panoramas = doc->Panoramas();
  if (!panoramas) {
    acutPrintf(u"\n%s\n", LPCWSTR(OV4Text(70881)));
    return;
  }
  acutPrintf(u"\n");
  COV4ScriptingMgr prompt;
  prompt.SetPrompt(OV4Text(70880));
  CString name;
  if (!prompt.GetString(name)) {
    // The list from Panoramas belongs to the caller, so each way out from here on has to free it.
    // RenderPanoramaNetwork fetches a list of its own.
    doc->FreePanoramaList(panoramas);
    return;
  }
  bool found = false;
  for (COv4AcPanorama* p = panoramas; p && !found; p = p->Next())
    found = p->Name() && u16icmp(p->Name(), name) == 0;
  doc->FreePanoramaList(panoramas);
  if (!found) {
    acutPrintf(u"\n%s\n", LPCWSTR(OV4Text(70882)));
    return;
  }
  RenderPanoramaNetwork(name, FALSE);
}

// ---- VRML ----

void ov4_ov4_WriteVRMLFile() {
  OV4_TRACE();
  COV4Doc* doc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!g_pOV4 || !doc || !view) return;
  CString path;
  int version = 1;
  if (IsInteractiveCommand()) {
    const CString filter = CString(OV4Text(35013)) + u" (*.wrl)|*.wrl|" + OV4Text(35014) + u" (*.wrl)|*.wrl||";
    COV4ResourceOverride localized(true);
    COV4SSBaseFileDialog dialog(FALSE, u"wrl", OV4DefaultDrawingName(u".wrl"), 6, filter, acedGetAcadFrame());
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
    // The filter index counts from 1: the first entry of the filter gives version 2, the second
    // gives version 1.
    version = dialog.m_ofn.nFilterIndex == 1 ? 2 : 1;
  } else {
    if (!ask_file(50870, path)) return;
    int option = -1;
    if (!OV4AskOption(50871, {50872, 50873}, option)) return;
    // Here option 1 gives version 2 and any other value version 1.
    version = option == 1 ? 2 : 1;
  }
  COV4DocumentManager* documents = g_pOV4->GetDocumentManager();
  // The model is brought up to date before the export, and only after the file is settled, so a
  // cancel costs no loading.
  if (documents && documents->IsLoadModelRequired(current())) ov4_ov4_loadmodel();
  // A result below 1 counts as failure.
  if (doc->WriteVRMLFile(path, view, frame_window(), doc->RadiosityModelExists(), version) < 1)
    acutPrintf(u"\nVRML writing failed\n");
}

// ---- Images ----

void ov4_ov4_WriteWalkaboutImage() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CString path;
  if (IsInteractiveCommand()) {
    CNKTRegistry registry;
    CNKTString folder;
    DWORD typeIndex = 0;
    registry.ReadOrCreateString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", folder, u"");
    registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastWalkaboutImageTypeIndex", typeIndex, 0);
    COV4ResourceOverride localized(true);
    COV4SSBaseFileDialog dialog(FALSE, u"bmp", OV4DefaultDrawingName(u""), 0x80006,
                                u"JPEG Bitmap (*.jpg)|*.jpg|JPEG 2000 Bitmap (*.jp2)|*.jp2|Windows Bitmap (*.bmp)|*.bmp|"
                                u"TIFF Bitmap (*.tif)|*.tif|TARGA Bitmap (*.tga)|*.tga|PNG Bitmap (*.png)|*.png||",
                                acedGetAcadFrame());
    dialog.m_ofn.lpstrInitialDir = folder.Wide();
    // On first use this is 0, for which Windows preselects the first filter. The dialog puts the
    // user's choice in the same field, and that is what is stored below.
    dialog.m_ofn.nFilterIndex = typeIndex;
    if (dialog.DoModal() != IDOK) return;
    path = dialog.GetPathName();
    registry.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", NKTGetFolder(path).Wide());
    registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastWalkaboutImageTypeIndex", dialog.m_ofn.nFilterIndex);
  } else if (!ask_file(50791, path)) {
    return;
  }
  // Has to come before the image is fetched, since the picture is taken from the preview window
  // that shows the walkabout.
  ov4_switchtowalkabout();
  COV4LayoutControl* control = current() ? g_pOV4->GetLayoutControlManager(current()) : nullptr;
  // The cast gives null when the layout's preview view is of another kind; the test below then
  // ends the command without a message.
  auto* window = control ? dynamic_cast<COV4RenderPreviewWindow*>(control->GetRenderPreviewView(TRUE)) : nullptr;
  // The image is owned here and freed on each way out.
  std::unique_ptr<COv3DibSection> image(window ? window->GetWalkaboutImage() : nullptr);
  if (!image || !image->hDibSection()) return;
  // Loaded before the write, which needs it for the image formats.
  CNKTBitmap::LoadImageSupportLibrary(g_pOV4->GetRootPath() + u"\\support\\NKTImageSupport_mcl4.dll");
  if (!CNKTBitmap::WriteToFile(image->hDibSection(), CNKTString(LPCWSTR(path)), TRUE, -1, nullptr))
    acutPrintf(u"\n%s\n", LPCWSTR(OV4Text(50790)));
}

// Interactively the view runs its own save dialog over the host's frame. On the command line the
// path is asked here, and a failed save is reported.
void ov4_ov4_SaveRenderedImage() {
  OV4_TRACE();
  COV4View* view = OV4CurrentView();
  if (!view) return;
  if (IsInteractiveCommand()) {
    view->SaveRaytraceAs(acedGetAcadFrame());
    return;
  }
  CString path;
  if (!ask_file(50860, path)) return;
  if (!view->SaveRaytraceAs(path, 0)) acutPrintf(u"%s\n", LPCWSTR(OV4Text(50790)));
}

// ---- Radiosity solutions ----

void ov4_ov4_SaveRadiosityModel() {
  OV4_TRACE();
  COV4View* view = OV4CurrentView();
  if (!g_pOV4 || !view) return;
  CString path;
  if (IsInteractiveCommand()) {
    if (!choose_file(FALSE, u"rad", OV4DefaultDrawingName(u".rad"), CString(OV4Text(35015)) + u" (*.rad)|*.rad||", path)) return;
  } else if (!ask_file(50797, path)) {
    return;
  }
  view->WriteRADFile(path);
}

// Reads a radiosity solution into the current view and shows it in the render preview. The
// document lock is held to the end of the command. The steps before the read prepare the view and
// the render method; those after it run only if the read succeeds.
void ov4_ov4_LoadRadiosityModel() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV4View* view = OV4CurrentView();
  if (!view) return;
  view->GetCurrentRaytraceSettings();
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return;
  CString path;
  if (IsInteractiveCommand()) {
    if (!choose_file(TRUE, u"rad", nullptr, CString(OV4Text(35015)) + u" (*.rad)|*.rad||", path)) return;
  } else {
    if (!ask_file(50795, path)) return;
    // A typed name is tested before the model mark is cleared and the render method changed, so a
    // mistyped one leaves both as they were.
    if (!NKTFileExists(path)) {
      CString message;
      message.Format(OV4Text(50796), LPCWSTR(path));
      acutPrintf(u"%s", LPCWSTR(message));
      return;
    }
  }
  // Cleared first, so that a failed read doesn't leave the view marked as holding a loaded model.
  view->m_modelLoaded = 0;
  g_pOV4->WakeUpWalkaboutCamera();
  if (doc->RenderMethod() != 1) doc->SetRenderMethod(1);
  ov4_switchtomodel();
  if (view->ReadRADFile(path)) {
    view->m_modelLoaded = 1;  // the solution stands for the loaded model
    view->SetCurrentWalkaboutDisplayMode(2);
    if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(current())) {
      control->SwitchToRenderPreview();
      if (auto* window = dynamic_cast<COV4RenderPreviewWindow*>(control->GetRenderPreviewView(TRUE))) {
        // Calibrated before the redraw, so that the new solution is drawn with its own
        // calibration.
        if (COv3RadiosityDisplay* display = window->GetRadiosityDisplay()) display->Calibrate();
        window->RedrawDisplay();
      }
    }
    view->SetDaylightMode(doc->RadiosityDaylightMode());
    // The daylight mode and render method of this moment are recorded beside the loaded mark, then
    // saved with the other settings.
    view->m_daylightModeAtLoad = doc->RadiosityDaylightMode();
    view->m_renderMethodAtLoad = doc->RenderMethod();
    view->SaveCurrentRaytraceSettings();
  }
  // Raised after a failed read as well, because the render method may already have changed.
  OV4RaiseSettingsChanged();
}

// Takes the file name as its first argument and runs the load command with it, the path answering
// the command's file prompt. The command hands back no result of its own, so success is judged by
// whether the scene holds a radiosity solution afterwards: 1 if so, otherwise RTERROR.
int ov4_lisp_loadradiosity() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!a || a->restype != RTSTR || !a->resval.rstring) return LispError(u"String argument expected");
  // The underscore calls the command by its global name in any language of the host, and the dot
  // bypasses a redefinition. RTNONE ends the argument list.
  acedCommand(RTSTR, u"_.-ov4_LoadRadiosity", RTSTR, a->resval.rstring, RTNONE);
  COV4Doc* doc = OV4CurrentScene();
  if (doc && doc->RadiosityModelExists() > 0) return acedRetInt(1);
  return RTERROR;
}

// ---- The editor and the viewer ----

namespace {

// The drawing's view and a new temporary file for its image, in that order of the user's messages:
// no temporary folder, then no view. The file is made only once the view is there.
BOOL temporary_image_of_view(const WCHAR* extension, CString& file, COV4View*& view) {
  WCHAR folder[260] = {};
  // The folder is only tested here, to get its message out before the view's;
  // OV4MakeTemporaryImageName asks for it again.
  if (!GetTempPathW(260, folder)) {
    acutPrintf(u"Can not extract temp path.\n");
    return FALSE;
  }
  view = OV4CurrentView();
  if (!view) {
    acutPrintf(u"Couldn't access raytrace buffer for this document.\n");
    return FALSE;
  }
  if (!OV4MakeTemporaryImageName(extension, file)) {
    acutPrintf(u"Can not extract temp path.\n");
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Saves the rendered image as a temporary .ovi file and opens it with the program registered for
// that type. If the shell can't open it, the editor under the installed root folder is started
// directly. The failure message appears only when both ways fail.
void ov4_openimageineditor() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CString file;
  COV4View* view = nullptr;
  if (!temporary_image_of_view(u".ovi", file, view)) return;
  if (!view->SaveRaytraceAs(file, 1)) {
    acutPrintf(u"Failed to save rendered image as .ovi file.\n");
    return;
  }
  if (INT_PTR(ShellExecuteW(frame_window(), u"open", file, nullptr, nullptr, SW_SHOWNORMAL)) >= 32) return;
  CNKTString root;
  if (CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", root)) {
    // With or without a closing backslash in the registry, "C:\App\" and "C:\App" both give
    // "C:\App\System\ov4_editor.exe".
    NKTRemoveTrailingBackslash(root);
    const CNKTString editor = root + u"\\System\\ov4_editor.exe";
    if (NKTFileExists(editor.Wide()) && OV4StartImageEditor(editor.Wide(), file)) return;
  }
  acutPrintf(u"Failed to open rendered image.\n");
}

// Works like the editor command but with a .bmp file, and relies on the shell's registered viewer
// alone, with no program to fall back on.
void ov4_openimageinviewer() {
  OV4_TRACE();
  if (!g_pOV4) return;
  CString file;
  COV4View* view = nullptr;
  if (!temporary_image_of_view(u".bmp", file, view)) return;
  if (!view->SaveRaytraceAs(file, 1)) {
    acutPrintf(u"Failed to save rendered image as bitmap file.\n");
    return;
  }
  if (INT_PTR(ShellExecuteW(nullptr, u"open", file, nullptr, nullptr, SW_SHOWNORMAL)) < 32)
    acutPrintf(u"Failed to open rendered image.\n");
}

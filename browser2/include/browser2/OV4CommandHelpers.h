#pragma once
// What the file, camera and edit commands share beyond the command-line helpers: a point picked
// with the insertion-height dialog, a scheme file loaded into the current drawing, the current
// document's transaction manager, and the dialogs those commands reach that stand elsewhere.
//
// Each such dialog is one entry point here, so that its class takes its place when it is built and
// a test can answer for it. Until then each says on the command line that it is not built yet and
// answers as a user who cancels would; the insertion-height dialog is the insertion code's own, the
// list dialog the list dialog class's.
#include <afxwin.h>
#include <browser2/OV4DialogHelpers.h>
#include <dbmain.h>
#include <nkt/wide_string.h>

#include <initializer_list>
#include <vector>

class AcTransactionManager;
class COv4AcPanorama;

struct OV4CommandDialogServices {
  // The insertion-height dialog for an object kind (0 light, 1 content object, 2 camera, 3 plant),
  // shown modally over parent: TRUE with the height when the user chose a special height.
  BOOL (*insertHeightDialog)(int kind, CWnd* parent, double* specialHeight);
  // The list dialog of a list kind (2 the drawing's cameras, 5 its panoramas): IDOK with the text
  // chosen.
  int (*genericListDialog)(int listKind, CWnd* parent, CString& chosen);
  // The node dialog of a panorama: IDOK with the names of the nodes ticked.
  int (*panoramaNodeDialog)(COv4AcPanorama* panorama, CWnd* parent, std::vector<CString>& ticked);
  // The editors of several lights or plants at once, over the ids given: their result.
  int (*multipleLightEditDialog)(const std::vector<AcDbObjectId>& lights, CWnd* parent);
  int (*multiplePlantEditDialog)(const std::vector<AcDbObjectId>& plants, CWnd* parent);
};
const OV4CommandDialogServices& OV4CommandDialogs();
// Puts the services in place (a null member keeps the standing answer); null restores them all.
void OV4SetCommandDialogServices(const OV4CommandDialogServices* services);

// Picks a point (prompt by string id) and asks the insertion-height dialog for the object kind
// (0 light, 1 content object, 2 camera, 3 plant). The point's z is the special height the user
// chose, else the current floor's level plus the kind's insertion height (lights and cameras), in
// drawing units; without a document storage the picked z stays. FALSE when the pick is cancelled.
BOOL PickPointWithHeightDialog(int kind, int promptId, AcGePoint3d& point);

// Reads the sections of the mask (scheme file masks) of a scheme file into the current drawing,
// with the drawing's current environment kept in step with what was read, and refreshes the
// panels of the sections read. FALSE, with message 71051 when the file could not be read, when
// nothing was loaded.
BOOL LoadSchemeFile(const CNKTString& file, int sections);

// The transaction manager of the host's current document; null without one.
AcTransactionManager* ov4_GetCurrentTransactionManager();

// The current drawing's default name with the extension: its file's folder, a backslash when that
// folder is not empty, its title and the extension (".wrl", ".rad", "" ...).
CString OV4DefaultDrawingName(const WCHAR* extension);

// A choice on the command line: the options of the string ids with their localized and English
// keywords, asked with the question of questionId and the option list. TRUE with the index of the
// option chosen (in the order given); FALSE when cancelled.
BOOL OV4AskOption(int questionId, std::initializer_list<int> optionIds, int& index);

// A new empty file in the temporary folder named "ov4tmp_<n><extension>", made exclusively (a
// number in use is passed over); it is removed when the plug-in unloads. FALSE when none can be
// made.
BOOL OV4MakeTemporaryImageName(const WCHAR* extension, CString& path);
// Starts the image editor program on the image, both paths quoted: TRUE when it started.
BOOL OV4StartImageEditor(const WCHAR* editor, const WCHAR* image);
// Renders the nodes of the drawing's panoramas of that name (letter case ignored), in list order,
// each as a frame; with the node dialog only the nodes ticked there. A stopped rendering ends the
// walk; the drawing's view is given back as it was.
void RenderPanoramaNetwork(const WCHAR* name, BOOL showNodeDialog);

class COV4Doc;
class COV4View;
// The current drawing's rendering document and render view; null without them.
COV4Doc* OV4CurrentScene();
COV4View* OV4CurrentView();
// Every panel hears that the current drawing's render settings changed.
void OV4RaiseSettingsChanged();
// The current drawing's object panel of the kind (3 lights, 4 plants, 6 cameras ...) marked dirty
// and rebuilt now.
void OV4RebuildObjectPanel(int kind);

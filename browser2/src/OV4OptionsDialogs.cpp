// The settings dialogs of the options page.
#include <browser2/OV4OptionsDialogs.h>

#include <browser2/OV4LanguageIds.h>
#include <browser2/OV4OptionsDLG.h>
#include <browser2/OV4Sound.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <acdocman.h>
#include <acedcolordialog.h>
#include <afxdlgs.h>
#include <win32/files.h>
#include <win32/winnls.h>

#include <string>

namespace {

using namespace ov4options;

// Returns an empty string while g_pOV4 is null, so a caller can chain Wide() onto the result
// without checking the global first.
CNKTString str(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(u""); }

// A failed read and a stored empty string look the same to the caller: both come back as an empty
// CString.
CString read_string(HKEY root, const WCHAR* key, const WCHAR* name) {
  CNKTString value;
  if (!CNKTRegistry().ReadString(root, key, name, value)) return CString(u"");
  return CString(value.Wide());
}

// A control id that the dialog doesn't have gives an empty string, the same result as an empty
// field.
CString dlg_text(CWnd* dialog, int id) {
  CString text;
  if (CWnd* w = dialog->GetDlgItem(id)) w->GetWindowText(text);
  return text;
}

// The user's answer to a box of the string id formatted with the folder, caption string 14.
int folder_box(HWND owner, int id, const CString& folder, UINT flags) {
  // The string of this id serves as the format, so it has to take exactly one wide string
  // argument, the folder.
  CNKTString text;
  text.Format(str(id).Wide(), LPCWSTR(folder));
  // With no user interface to answer, the text goes to the command line and a question counts as
  // declined. MB_YESNO | MB_ICONQUESTION yields IDNO, so OnBnClickedOk creates no folder; MB_OK |
  // MB_ICONERROR yields IDOK.
  if (g_pOV4 && g_pOV4->LoadedWithoutUI()) {
    acutPrintf(u"%s\n", text.Wide());
    return (flags & MB_YESNO) ? IDNO : IDOK;
  }
  return ::MessageBoxW(owner, text.Wide(), str(14).Wide(), flags);
}

}  // namespace

// ---- Library folders ------------------------------------------------------------------------------------

COV4AdvancedDirectoriesDlg::COV4AdvancedDirectoriesDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

void COV4AdvancedDirectoriesDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  // Attaches m_depth to its control. OnInitDialog sets the bounds and the value through this
  // member, so the exchange has to run first.
  DDX_Control(dx, 8262, m_depth);
}

void COV4AdvancedDirectoriesDlg::ShowHelp() { ShowHelpTopic(CString(u"Options/idh_options_orvista_library_path_setup")); }

BOOL COV4AdvancedDirectoriesDlg::OnInitDialog() {
  OV4_TRACE();
  // The base call runs the data exchange that binds m_depth; the calls on m_depth below depend on
  // it.
  COV4Dialog::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, 8259, read_string(HKEY_CURRENT_USER, LP, u"UserLibraries"));
  ::SetDlgItemTextW(m_hWnd, 8261, read_string(HKEY_CURRENT_USER, LP, u"DefaultLibraries"));
  ::SetDlgItemTextW(m_hWnd, 8260, read_string(HKEY_CURRENT_USER, LP, u"InternalLibraries"));
  DWORD depth = OV4ReadOrCreateUserDWORD(LS, u"MaxRecursiveSearchDepth", 10);
  const DWORD type = OV4ReadOrCreateUserDWORD(LS, u"BatchRenderingOutputPathType", 0);
  // The limit is applied while the value is still unsigned, before the cast to int. A stored
  // 0xFFFFFFFF therefore becomes 20 and not -1.
  if (depth > 20) depth = 20;
  m_depth.SetBounds(0.0, 20.0);
  m_depth.SetValue(int(depth), true);
  // The click handlers double as initialisers: they set both radio buttons, the enabled state of
  // the folder controls and the folder text. Zero means the drawing's folder, any other value the
  // chosen folder.
  if (type != 0) OnBnClickedChosenFolder();
  else OnBnClickedDrawingFolder();
  return TRUE;
}

// Shows the folder of the current drawing in field 8326 and locks the field. The text is for
// display: OnBnClickedOk doesn't write BatchRenderingOutput in this mode, so a folder chosen
// earlier stays in the registry for a later switch back.
void COV4AdvancedDirectoriesDlg::OnBnClickedDrawingFolder() {
  ::CheckDlgButton(m_hWnd, 1030, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, 2772, BST_UNCHECKED);
  GetDlgItem(8326)->EnableWindow(FALSE);
  GetDlgItem(1029)->EnableWindow(FALSE);
  CString folder;
  if (AcApDocument* doc = acDocManagerPtr()->curDocument()) {
    const CString file = doc->fileName() ? doc->fileName() : u"";
    // Cuts the file name off at the last backslash: for C:\Jobs\a.dwg the position is 7 and the
    // folder becomes C:\Jobs. A name with no backslash leaves the folder empty.
    const int slash = file.ReverseFind(u'\\');
    if (slash >= 0) folder = file.Left(slash);
    // A document with no path in its name falls back to the user's personal folder. With no
    // current document at all, this step is skipped and the field is cleared.
    if (folder.IsEmpty()) {
      WCHAR documents[MAX_PATH] = {};
      if (NKTGetSpecialFolderPath(m_hWnd, documents, NKT_FOLDER_PERSONAL, false)) folder = documents;
    }
  }
  ::SetDlgItemTextW(m_hWnd, 8326, folder);
}

// Unlocks the folder field and its browse button, then loads the folder stored for the user.
void COV4AdvancedDirectoriesDlg::OnBnClickedChosenFolder() {
  ::CheckDlgButton(m_hWnd, 1030, BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, 2772, BST_CHECKED);
  GetDlgItem(8326)->EnableWindow(TRUE);
  GetDlgItem(1029)->EnableWindow(TRUE);
  const CString stored = read_string(HKEY_CURRENT_USER, LP, u"BatchRenderingOutput");
  // With nothing stored, the text already in the field stays, for example the drawing's folder
  // shown by the other mode, and can serve as a starting point for editing.
  if (!stored.IsEmpty()) ::SetDlgItemTextW(m_hWnd, 8326, stored);
}

// Shared by the browse handlers of the library fields: the field's current text is passed to the
// folder picker, and a cancelled picker leaves the field as it was.
void COV4AdvancedDirectoriesDlg::Browse(int edit, int titleId) {
  CString chosen;
  if (BrowseForFolder(m_hWnd, str(titleId).Wide(), dlg_text(this, edit), chosen)) ::SetDlgItemTextW(m_hWnd, edit, chosen);
}

void COV4AdvancedDirectoriesDlg::OnBnClickedBrowseOutput() {
  CString chosen;
  if (BrowseForFolder(m_hWnd, str(3210).Wide(), dlg_text(this, 8261), chosen)) ::SetDlgItemTextW(m_hWnd, 8326, chosen);
}

// Fills the library fields from the machine-wide values; one that is missing there empties its
// field. The user's registry values stay unchanged until OnBnClickedOk writes them.
void COV4AdvancedDirectoriesDlg::OnBnClickedDefaults() {
  ::SetDlgItemTextW(m_hWnd, 8259, read_string(HKEY_LOCAL_MACHINE, LP, u"UserLibraries"));
  ::SetDlgItemTextW(m_hWnd, 8261, read_string(HKEY_LOCAL_MACHINE, LP, u"DefaultLibraries"));
  ::SetDlgItemTextW(m_hWnd, 8260, read_string(HKEY_LOCAL_MACHINE, LP, u"InternalLibraries"));
  OnBnClickedDrawingFolder();
}

// Checks the output folder before the first registry write. An early return therefore keeps the
// dialog open with the stored settings untouched.
void COV4AdvancedDirectoriesDlg::OnBnClickedOk() {
  OV4_TRACE();
  CNKTRegistry registry;
  const bool chosen = ::IsDlgButtonChecked(m_hWnd, 2772) != 0;
  if (chosen) {
    CString folder = dlg_text(this, 8326);
    if (folder.IsEmpty()) {
      if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 789, 14, MB_OK | MB_ICONERROR);
      return;
    }
    if (folder.Right(1) == u"\\") folder = folder.Left(folder.GetLength() - 1);
    if (!NKTDirectoryExists(folder)) {
      // A folder that doesn't exist is created after the user agrees. Declining, or a failed
      // creation, goes back to the dialog so that another folder can be entered.
      if (folder_box(m_hWnd, 40, folder, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      if (!NKTCreateFolderPath(folder)) {
        folder_box(m_hWnd, 41, folder, MB_OK | MB_ICONERROR);
        return;
      }
    }
    registry.WriteString(HKEY_CURRENT_USER, LP, u"BatchRenderingOutput", folder);
  }
  registry.WriteString(HKEY_CURRENT_USER, LP, u"UserLibraries", dlg_text(this, 8259));
  registry.WriteString(HKEY_CURRENT_USER, LP, u"DefaultLibraries", dlg_text(this, 8261));
  registry.WriteString(HKEY_CURRENT_USER, LP, u"InternalLibraries", dlg_text(this, 8260));
  registry.WriteDWORD(HKEY_CURRENT_USER, LS, u"MaxRecursiveSearchDepth", DWORD(m_depth.GetValue()));
  // OnInitDialog reads this value back to pick the mode: 1 for the chosen folder, 0 for the
  // drawing's folder.
  registry.WriteDWORD(HKEY_CURRENT_USER, LS, u"BatchRenderingOutputPathType", chosen ? 1 : 0);
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(COV4AdvancedDirectoriesDlg, COV4Dialog)
  ON_BN_CLICKED(2141, OnBnClickedBrowseUser)
  ON_BN_CLICKED(2142, OnBnClickedBrowseInternal)
  ON_BN_CLICKED(2143, OnBnClickedBrowseDefault)
  ON_BN_CLICKED(1029, OnBnClickedBrowseOutput)
  ON_BN_CLICKED(1030, OnBnClickedDrawingFolder)
  ON_BN_CLICKED(2772, OnBnClickedChosenFolder)
  ON_BN_CLICKED(3, OnBnClickedDefaults)
  ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

// ---- Colours and language ---------------------------------------------------------------------------------

COV4ColorsDlg::COV4ColorsDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

void COV4ColorsDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  // The colour buttons have consecutive ids, 8304 to 8311, matching m_buttons[0] to m_buttons[7].
  // OnColorButton relies on the same offset, so renumbering one control breaks both.
  for (int i = 0; i < 8; ++i) DDX_Control(dx, 8304 + i, m_buttons[i]);
  DDX_Control(dx, 8312, m_languages);
}

void COV4ColorsDlg::ShowHelp() { ShowHelpTopic(CString(u"Options/idh_options_orvista_appearance")); }

BOOL COV4ColorsDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  // The colours, the language and the two switches must be set on the object before DoModal,
  // because they are copied to the controls here.
  for (int i = 0; i < 8; ++i) m_buttons[i].SetColorIndex(m_colors[i]);
  ::CheckDlgButton(m_hWnd, 999, m_highlight ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, 1001, m_abbreviate ? BST_CHECKED : BST_UNCHECKED);
  FillLanguages();
  return TRUE;
}

// Builds the language list from the language files found under the installation's ROOT path. If
// that path can't be read or no file qualifies, the list stays empty and is disabled.
void COV4ColorsDlg::FillLanguages() {
  m_languages.ResetContent();
  CNKTString root;
  if (CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", root)) {
    const std::u16string pattern = std::u16string(root.Wide()) + u"\\Languages\\OV4_????.xml";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const int id = OV4LanguageIdFromFileName(found.cFileName);
        WCHAR name[MAX_PATH] = {};
        // Skips a file whose name gives no positive id, or whose id Windows can't turn into a
        // language name.
        if (id <= 0 || !GetLocaleInfoW(LCID(id), LOCALE_SNATIVELANGNAME, name, MAX_PATH)) continue;
        // Capitalises the first letter, since Windows returns some native names in lower case:
        // français is listed as Français.
        CharUpperBuffW(name, 1);
        const int item = m_languages.AddString(name);
        // The id travels with the item as its data. The selection code and OnOK identify a
        // language by this id and not by its position or displayed name.
        m_languages.SendMessage(CB_SETITEMDATA, WPARAM(item), LPARAM(id));
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  const int count = m_languages.GetCount();
  if (count == 0) {
    // The disabled state is also a signal: OnOK tests it and then leaves m_language as the caller
    // set it.
    m_languages.EnableWindow(FALSE);
    return;
  }
  // If the current language has no file in the list, the first entry is selected, and confirming
  // the dialog then takes that entry's language.
  int selection = 0;
  for (int i = 0; i < count; ++i)
    if (int(m_languages.GetItemData(i)) == m_language) selection = i;
  m_languages.SetCurSel(selection);
}

// Expects an id from 8304 to 8311; 8306, for instance, addresses m_buttons[2].
void COV4ColorsDlg::OnColorButton(UINT id) {
  COV4ColorPickerButton& button = m_buttons[id - 8304];
  int index = button.GetColorIndex();
  // The dialog changes index in place. Passing false rules out ByLayer and ByBlock as choices, and
  // cancelling leaves the button's colour alone.
  if (acedSetColorDialog(index, false, 256)) button.SetColorIndex(index);
}

// Copies the controls into the members while the window still exists. Writing to the registry is
// left to OV4RunColorsDialog, which reads the members after DoModal has returned IDOK.
void COV4ColorsDlg::OnOK() {
  for (int i = 0; i < 8; ++i) m_colors[i] = m_buttons[i].GetColorIndex();
  m_highlight = ::IsDlgButtonChecked(m_hWnd, 999) ? 1 : 0;
  if (m_languages.IsWindowEnabled()) {
    const int sel = m_languages.GetCurSel();
    if (sel >= 0) m_language = int(m_languages.GetItemData(sel));
  }
  m_abbreviate = ::IsDlgButtonChecked(m_hWnd, 1001) ? 1 : 0;
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(COV4ColorsDlg, COV4Dialog)
  ON_BN_CLICKED(8304, OnColor8304)
  ON_BN_CLICKED(8305, OnColor8305)
  ON_BN_CLICKED(8306, OnColor8306)
  ON_BN_CLICKED(8307, OnColor8307)
  ON_BN_CLICKED(8308, OnColor8308)
  ON_BN_CLICKED(8309, OnColor8309)
  ON_BN_CLICKED(8310, OnColor8310)
  ON_BN_CLICKED(8311, OnColor8311)
END_MESSAGE_MAP()

namespace {
// The camera colours the dialog shows, by button; 8304 stands for the camera body, the colour the
// camera entity draws other cameras' bodies with.
struct CameraColor {
  // Control id of the colour button, used as the key for SetColor and GetColor.
  int button;
  const WCHAR* name;
  // Colour index handed to OV4ReadOrCreateUserDWORD as the default.
  DWORD def;
};
// Entries are matched by button id, so their order is free, but all eight buttons need an entry:
// one left out would be neither loaded nor saved.
const CameraColor kCameraColors[] = {
    {8305, u"CameraTargetColor", 1}, {8308, u"CameraLensColorWalkabout", 6}, {8309, u"CameraLensColorREO", 5},
    {8310, u"CameraLensColorRO", 4}, {8311, u"CameraLensColorEO", 1},        {8306, u"CameraLensColor", 2},
    {8307, u"CameraLensColorSide", 3}, {8304, u"CameraBody", 8},
};
}  // namespace

// Loads the settings into the dialog object, runs it and writes the results back after IDOK. With
// any other result the edited values are dropped.
INT_PTR OV4RunColorsDialog() {
  OV4_TRACE();
  COV4ColorsDlg dialog;
  for (const CameraColor& c : kCameraColors) dialog.SetColor(c.button, int(OV4ReadOrCreateUserDWORD(SC, c.name, c.def)));
  dialog.SetLanguage(OV4ReadLanguageID());
  dialog.SetAbbreviateTabNames(int(OV4ReadOrCreateUserDWORD(S, u"AbbreviateManagerTabNames", 1)));
  dialog.SetHighlightTreeItems(int(OV4ReadOrCreateUserDWORD(S, u"HighlightTreeItems", 1)));
  const INT_PTR result = dialog.DoModal();
  if (result != IDOK) return result;
  CNKTRegistry registry;
  for (const CameraColor& c : kCameraColors) registry.WriteDWORD(HKEY_CURRENT_USER, SC, c.name, DWORD(dialog.GetColor(c.button)));
  // The language id is stored as decimal text, so 1033 becomes the string "1033". Both keys below
  // receive the same text and have to stay in step.
  const std::u16string language = utf8_to_utf16(std::to_string(dialog.GetLanguage()));
  registry.WriteString(HKEY_CURRENT_USER, V, u"LanguageID", language.c_str());
  registry.WriteString(HKEY_CURRENT_USER, LS, u"LanguageID", language.c_str());
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"AbbreviateManagerTabNames", DWORD(dialog.GetAbbreviateTabNames()));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"HighlightTreeItems", DWORD(dialog.GetHighlightTreeItems()));
  return result;
}

// ---- Completion commands ----------------------------------------------------------------------------------

COV4CommandsDlg::COV4CommandsDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

void COV4CommandsDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Text(dx, 8125, m_acadCommand);
  DDX_Text(dx, 2212, m_dosCommand);
  DDX_Check(dx, 4334, m_includeFileName);
}

void COV4CommandsDlg::ShowHelp() { ShowHelpTopic(CString(u"Options/idh_options_orvista")); }

BOOL COV4CommandsDlg::OnInitDialog() {
  OV4_TRACE();
  // The members are filled before the base OnInitDialog, because its data exchange copies them
  // into the fields. Read afterwards, the values wouldn't appear.
  CNKTRegistry registry;
  CNKTString acad, dos;
  registry.ReadOrCreateString(HKEY_CURRENT_USER, S, u"CompletionAcadCommand", acad, u"");
  registry.ReadOrCreateString(HKEY_CURRENT_USER, S, u"CompletionDOSCommand", dos, u"");
  m_acadCommand = acad.Wide();
  m_dosCommand = dos.Wide();
  m_includeFileName = int(OV4ReadOrCreateUserDWORD(S, u"IncludeFilenameForDOSCommand", 0));
  COV4Dialog::OnInitDialog();  // transfers the values to the controls
  return TRUE;
}

void COV4CommandsDlg::OnOK() {
  // A failed transfer keeps the dialog open and writes nothing.
  if (!UpdateData(TRUE)) return;
  CNKTRegistry registry;
  registry.WriteString(HKEY_CURRENT_USER, S, u"CompletionAcadCommand", m_acadCommand);
  registry.WriteString(HKEY_CURRENT_USER, S, u"CompletionDOSCommand", m_dosCommand);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"IncludeFilenameForDOSCommand", DWORD(m_includeFileName));
  EndDialog(IDOK);
}

// ---- Message defaults ---------------------------------------------------------------------------------------

const int COV4DialogDefaultsDlg::kControls[kSwitches] = {4339, 8275, 4336, 4335, 4338, 4337, 4340, 8276, 8279, 8324, 8277};

COV4DialogDefaultsDlg::COV4DialogDefaultsDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

void COV4DialogDefaultsDlg::ShowHelp() { ShowHelpTopic(CString(u"Popups/popup_dialog_defaults")); }

BOOL COV4DialogDefaultsDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  // m_values[i] belongs to the check box kControls[i]; OnOK reads the boxes back with the same
  // pairing.
  for (int i = 0; i < kSwitches; ++i) ::CheckDlgButton(m_hWnd, kControls[i], m_values[i] ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void COV4DialogDefaultsDlg::OnOK() {
  for (int i = 0; i < kSwitches; ++i) m_values[i] = ::IsDlgButtonChecked(m_hWnd, kControls[i]) ? 1 : 0;
  EndDialog(IDOK);
}

namespace {
// Registry names in the order of kControls: index 0 belongs to control 4339, index 8 to control
// 8279. The last switch has no name here because its value is stored inverted and handled
// separately.
const WCHAR* const kDefaultsNames[COV4DialogDefaultsDlg::kSwitches - 1] = {
    u"AlwaysAskForDaylightMode", u"ShowCameraElevation",    u"ShowLightElevation",
    u"ShowPlantElevation",       u"ShowRPCElevation",       u"ShowSeasonChangedMessage",
    u"AssignMaterialToMessage",  u"LoadModelLoseRadiosityMessage", u"ShowStartManager",
    u"ShowZoneChangedMessage"};
}  // namespace

// Ten switches are loaded and saved through kDefaultsNames, with 1 as their default. The eleventh
// maps to ScaleDontAsk with the opposite sense.
INT_PTR OV4RunDialogDefaults() {
  OV4_TRACE();
  COV4DialogDefaultsDlg dialog;
  for (int i = 0; i < COV4DialogDefaultsDlg::kSwitches - 1; ++i) dialog.SetValue(i, int(OV4ReadOrCreateUserDWORD(S, kDefaultsNames[i], 1)));
  // Starts at 0, which shows the switch as ticked.
  DWORD scaleDontAsk = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, S, u"ScaleDontAsk", scaleDontAsk);
  // The registry value says "don't ask" while the check box says "ask": a stored 1 clears the box,
  // and a ticked box is saved as 0.
  dialog.SetValue(COV4DialogDefaultsDlg::kSwitches - 1, scaleDontAsk ? 0 : 1);
  const INT_PTR result = dialog.DoModal();
  if (result != IDOK) return result;
  CNKTRegistry registry;
  for (int i = 0; i < COV4DialogDefaultsDlg::kSwitches - 1; ++i)
    registry.WriteDWORD(HKEY_CURRENT_USER, S, kDefaultsNames[i], DWORD(dialog.GetValue(i)));
  SetUserDWORDValue(u"ScaleDontAsk", dialog.GetValue(COV4DialogDefaultsDlg::kSwitches - 1) ? 0 : 1);
  return result;
}

// ---- Sounds -------------------------------------------------------------------------------------------------

namespace {
// Both tables are indexed by sound kind, like m_files and m_play. Kind 0 uses field 8125 and play
// button 2122, so the entries must be reordered together.
const int kSoundEdits[3] = {8125, 8124, 2212};
const int kPlayButtons[3] = {2122, 2120, 2121};
}  // namespace

COV4SoundsDlg::COV4SoundsDlg(CWnd* parent) : COV4Dialog(IDD, parent) {}

void COV4SoundsDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  for (int kind = 0; kind < 3; ++kind) DDX_Text(dx, kSoundEdits[kind], m_files[kind]);
}

void COV4SoundsDlg::ShowHelp() { ShowHelpTopic(CString(u"Options/idh_options_orvista")); }

BOOL COV4SoundsDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Sound sound;
  // The file names have to be in m_files before the base OnInitDialog transfers them to the
  // fields.
  for (int kind : {1, 2, 0}) sound.GetSoundFile(m_files[kind], kind);
  COV4Dialog::OnInitDialog();
  for (int kind = 0; kind < 3; ++kind) {
    // Attaches the button objects to controls that already exist in the dialog, which is why this
    // happens here and not in the constructor.
    m_play[kind].SubclassDlgItem(kPlayButtons[kind], this);
    m_play[kind].AutoLoad(FALSE);
  }
  return TRUE;
}

void COV4SoundsDlg::Browse(int kind) {
  // Takes in what has been typed so far. Without this, the UpdateData(FALSE) at the end would
  // overwrite unsaved text in the other two fields with old values.
  UpdateData(TRUE);
  // The filter is a description and a pattern separated by a bar, closed by two bars as
  // CFileDialog requires.
  const CString filter = CString(str(35019).Wide()) + u" (*.wav)|*.wav||";
  CFileDialog dialog(TRUE, u".wav", m_files[kind], OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
  if (dialog.DoModal() != IDOK) return;
  m_files[kind] = dialog.GetPathName();
  UpdateData(FALSE);
}

// Plays the file currently named in the field, so a sound can be tried before OK stores it.
void COV4SoundsDlg::Play(int kind) {
  UpdateData(TRUE);
  COV4Sound().PlayOV4Sound(LPCWSTR(m_files[kind]));
}

// Replaces the three names in the members and the fields. They aren't stored until OnOK, so
// cancelling keeps the previous sounds.
void COV4SoundsDlg::OnDefaults() {
  COV4Sound sound;
  for (int kind : {1, 2, 0}) sound.GetDefaultPath(m_files[kind], kind);
  UpdateData(FALSE);
}

void COV4SoundsDlg::OnOK() {
  // What the user typed into the fields is taken before the names are stored.
  if (!UpdateData(TRUE)) return;
  COV4Sound sound;
  for (int kind : {1, 2, 0}) sound.SetSoundFile(kind, m_files[kind]);
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(COV4SoundsDlg, COV4Dialog)
  ON_BN_CLICKED(2132, OnBrowseRenderingComplete)
  ON_BN_CLICKED(2130, OnBrowseAttach)
  ON_BN_CLICKED(2131, OnBrowseDrop)
  ON_BN_CLICKED(2122, OnButtonPlayRenderingComplete)
  ON_BN_CLICKED(2120, OnButtonPlayAttach)
  ON_BN_CLICKED(2121, OnButtonPlayDrop)
  ON_BN_CLICKED(3, OnDefaults)
END_MESSAGE_MAP()

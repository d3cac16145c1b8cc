// The English templates of the batch manager, its radiosity and render task dialogs and the list
// dialog.
#include "dialog_template_parts.h"

using namespace ov4res;

namespace {

constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;

}  // namespace

void add_batch_dialogs(ovw::res::Module& m) {
  // The batch manager: jobs on the left, the selected job's tasks on the right, the job and task
  // buttons below; resizable. The icon buttons' captions hold their tooltips.
  m.dialogs.push_back(modal(12060, u"Batch Rendering", 400, 200, WS_THICKFRAME, {
      Control{8193, WC_LISTVIEWW, u"", kList | LVS_EDITLABELS, 0, 7, 7, 100, 160},
      Control{8195, WC_LISTVIEWW, u"", kList, 0, 112, 7, 224, 160},
      Control{2130, u"Button", u"|Add batch job", kButton, 0, 7, 174, 18, 18},
      Control{2131, u"Button", u"|Delete batch job", kButton, 0, 28, 174, 18, 18},
      Control{2141, u"Button", u"|Add task", kButton, 0, 112, 174, 18, 18},
      Control{8196, u"Button", u"|Delete task", kButton, 0, 133, 174, 18, 18},
      Control{8197, u"Button", u"|Edit task", kButton, 0, 154, 174, 18, 18},
      Control{8168, u"Button", u"|Move task up", kButton, 0, 175, 174, 18, 18},
      Control{8169, u"Button", u"|Move task down", kButton, 0, 196, 174, 18, 18},
      Control{8198, u"Button", u"|Run batch job", kButton, 0, 49, 174, 18, 18},
  }));
  // A render task: the image's name and type, the daylight mode and the image's extra channels.
  m.dialogs.push_back(modal(12061, u"Render Task", 250, 132, 0, {
      Control{-1, u"Static", u"Image name:", WS_VISIBLE, 0, 7, 9, 56, 8},
      Control{8199, u"Edit", u"", kEdit | ES_AUTOHSCROLL, 0, 66, 7, 116, 12},
      Control{-1, u"Static", u"Image type:", WS_VISIBLE, 0, 7, 27, 56, 8},
      Control{8200, u"ComboBox", u"", kButton | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 66, 25, 60, 90},
      Control{-1, u"Button", u"Daylight", WS_VISIBLE | BS_GROUPBOX, 0, 7, 44, 175, 38},
      Control{2772, u"Button", u"Daylight with sky light", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 56, 160, 10},
      Control{2782, u"Button", u"Daylight without sky light", kRadio, 0, 14, 68, 160, 10},
      Control{4334, u"Button", u"Alpha channel", kCheck | WS_GROUP, 0, 7, 88, 140, 10},
      Control{1015, u"Button", u"Distance buffer", kCheck, 0, 7, 102, 140, 10},
      Control{8219, u"Button", u"Material id buffer", kCheck, 0, 7, 116, 140, 10},
  }));
  // A radiosity task: steps, the residual to reach and the daylight mode.
  m.dialogs.push_back(modal(12062, u"Radiosity Task", 250, 100, 0, {
      Control{-1, u"Static", u"Steps:", WS_VISIBLE, 0, 7, 9, 80, 8},
      Control{8145, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 7, 60, 12},
      Control{-1, u"Static", u"Target residual:", WS_VISIBLE, 0, 7, 27, 80, 8},
      Control{8202, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 25, 60, 12},
      Control{-1, u"Button", u"Daylight", WS_VISIBLE | BS_GROUPBOX, 0, 7, 44, 175, 38},
      Control{2771, u"Button", u"Daylight with sky light", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 56, 160, 10},
      Control{2781, u"Button", u"Daylight without sky light", kRadio, 0, 14, 68, 160, 10},
  }));
  // One choice out of a list; the title and the label come from the string table by list kind.
  m.dialogs.push_back(modal(12063, u"Choose", 250, 64, 0, {
      Control{8096, u"Static", u"", WS_VISIBLE, 0, 7, 9, 170, 8},
      Control{8203, u"ComboBox", u"", kButton | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 7, 21, 175, 100},
  }));
}

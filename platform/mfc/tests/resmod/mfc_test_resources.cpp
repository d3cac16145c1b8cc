// Dialog templates for the class library's tests.
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

// Builds in memory the dialogs, menus and strings that the class library's tests look up by
// number. The function fills one Module and returns it, and the macro on the last line names that
// function as the module's source. The numbers are a contract with the tests: the property sheet
// tests rely on pages 210 and 211 and on edit 1101.
ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = 200, .caption = u"Exposure", .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                       .cx = 200, .cy = 90,
                       .controls = {
                           Control{1000, u"Static", u"Value:", WS_VISIBLE | SS_LEFT, 0, 6, 8, 40, 8},
                           Control{1001, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 6, 100, 12},
                           Control{1002, u"Static", u"Units", WS_VISIBLE | SS_LEFT, 0, 6, 30, 40, 8},
                           Control{1005, u"Button", u"Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 6, 60, 40, 14},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 60, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 144, 60, 50, 14},
                       }});

  ovw::res::Dialog page{.id = 210, .caption = u"Samples", .style = WS_CHILD, .cx = 160, .cy = 80};
  page.controls = {Control{1101, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 60, 12}};
  m.dialogs.push_back(page);
  // push_back stored a copy, so the same object can become the second page; the child style and
  // the 160 by 80 size carry over.
  page.id = 211;
  page.caption = u"Shadows";
  page.controls = {Control{1102, u"Button", u"Soft", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 60, 12}};
  m.dialogs.push_back(page);

  // A main frame (300) and the sketch documents' template (301) of the document tests.
  using ovw::res::MenuItem;
  m.menus.push_back({300, {MenuItem{u"&File", 0, 0, {MenuItem{u"&Open", 0xE101}, MenuItem{u"E&xit", 0xE141}}}}});
  m.menus.push_back({301, {MenuItem{u"&File", 0, 0, {MenuItem{u"&Save", 0xE103}, MenuItem{u"&Close", 0xE102}, MenuItem{u"&Print", 0xE107}}},
                           MenuItem{u"&View", 0, 0, {MenuItem{u"&Shared", 40002}}},
                           MenuItem{u"&Window", 0, 0, {MenuItem{u"&New Window", 0xE130}, MenuItem{u"&Cascade", 0xE132}}}}});
  m.strings[300] = u"Sketch Pad";
  // The framework splits this string at its newlines and reads the fields by position. The leading
  // newline leaves the first field, the window title, empty; without it the later fields would
  // shift by one.
  m.strings[301] = u"\nSketch\nSketch\nSketch Files (*.skt)\n.skt\nSketch.Document\nSketch Document";
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)

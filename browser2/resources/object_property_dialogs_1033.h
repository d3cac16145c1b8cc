#pragma once
// The English templates of the object-properties sheet's pages, added to the resource library.
#include "win32/resources.h"

void add_object_property_dialogs(ovw::res::Module& m);

// A modal dialog of the plug-in's look: its controls, then OK, Cancel and Help down the right edge.
ovw::res::Dialog plugin_modal_dialog(UINT id, const char16_t* caption, short cx, short cy,
                                     std::vector<ovw::res::Control> controls);
// A page of a property sheet of the plug-in's look and size.
ovw::res::Dialog plugin_page_dialog(UINT id, const char16_t* caption, std::vector<ovw::res::Control> controls);

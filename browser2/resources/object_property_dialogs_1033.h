#pragma once
// The English templates of the object-properties sheet's pages, added to the resource library.
#include "win32/resources.h"

void add_object_property_dialogs(ovw::res::Module& m);

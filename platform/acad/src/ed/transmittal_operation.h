#pragma once
// The transmittal operation behind -ETRANSMIT and the program's class object of it.
#include <transmittal.h>

#include <string>
#include <vector>

namespace ovacad {

// What one transmittal gathered: the files for the package (existing, taken in), in the order they
// were added, and the report's text.
struct TransmittalResult {
  std::vector<std::u16string> files;  // the drawing first
  std::string report;                 // UTF-8, the entries in tree order; empty without entries
};

// Runs one transmittal of the drawing: the subscribed handlers hear the start, the drawing's
// addition and the end, and add what they add meanwhile.
TransmittalResult run_transmittal(const std::u16string& drawing);

}  // namespace ovacad

// The class object of the transmittal operation, for the server module's DllGetClassObject.
extern "C" __attribute__((visibility("default"))) HRESULT ovacad_transmittal_class_object(REFCLSID clsid, REFIID iid,
                                                                                         void** object);

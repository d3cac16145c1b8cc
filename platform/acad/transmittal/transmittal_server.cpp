// The in-process server of the CAD program's transmittal operation: it hands out the class object
// that the program's library keeps, so that every operation shares the program's subscriptions.
#include <transmittal.h>

#include "transmittal_operation.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return ovacad_transmittal_class_object(clsid, iid, object);
}

// The class object lives in the program's library: the server may go at any time.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_OK; }

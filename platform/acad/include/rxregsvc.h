#pragma once
// Modules (ARX/DBX) and their entry point messages.
#include "rxobject.h"

#include <vector>

namespace AcRx {
enum AppMsgCode {
  kNullMsg = 0, kInitAppMsg = 1, kUnloadAppMsg = 2, kLoadDwgMsg = 3, kUnloadDwgMsg = 4, kInvkSubrMsg = 5,
  kCfgMsg = 6, kEndMsg = 7, kQuitMsg = 8, kSaveMsg = 9, kDependencyMsg = 10, kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12, kPreQuitMsg = 13, kInitDialogMsg = 14, kEndDialogMsg = 15, kSuspendMsg = 16,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

// The entry point every module exports with C linkage.
using AcRxEntryPointFn = AcRx::AppRetCode (*)(AcRx::AppMsgCode msg, void* appId);

// Loads a module by its path through the platform's module resolver (an exact path is the only
// place looked in) and sends it kInitAppMsg, then kLoadDwgMsg for every open drawing with that
// drawing current. A module answering kRetError to kInitAppMsg is unloaded again.
bool acrxLoadModule(const ACHAR* moduleName, bool printIt, bool asCmd = false);
// Sends kUnloadDwgMsg for each open drawing and kUnloadAppMsg, then unloads.
bool acrxUnloadModule(const ACHAR* moduleName, bool asCmd = false);
// Names of the loaded modules, as given when loaded (acedArxLoaded gives them as a list). A name
// without a folder also finds a module loaded by a path with that file name.
bool acrxModuleLoaded(const ACHAR* moduleName);
// The loaded modules' file names (without their folders), in load order: a new list of names
// made with the runtime's string duplication; the caller frees each name with free() and deletes
// the list.
std::vector<void*>* acrxLoadedApps();
bool acrxRegisterAppMDIAware(void* appId);
bool acrxRegisterAppNotMDIAware(void* appId);
bool acrxUnlockApplication(void* appId);
bool acrxLockApplication(void* appId);
// The module that the current call came from (the appId passed to its entry point).
void* acrxCurrentApp();

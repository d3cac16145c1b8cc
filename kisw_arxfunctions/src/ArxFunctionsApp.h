#pragma once
// The animation module's application object: it defines the thirteen AutoLISP functions of the
// animation scripts in every drawing that loads, undefines them at unload and dispatches their calls
// by function code. The module keeps no state between calls.
#include <arxapp.h>

class C_arxFunctionsApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override;
  AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) override;
  AcRx::AppRetCode On_kInvkSubrMsg(void* pkt) override;

  // The functions by code, in the order of their codes.
  static constexpr int kFunctionCount = 13;
  static const char16_t* const kFunctionNames[kFunctionCount];
};

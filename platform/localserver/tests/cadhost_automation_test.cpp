// cadhost --automation as the registered local server of the CAD program: a drawing opened, a
// command carried out before the call returns, and Quit ending the host.
#include <localserver/local_server.h>

#include "class_registration.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <win32/kernel.h>
#include <win32/objbase.h>
#include <win32/paths.h>
#include <win32/processthreads.h>
#include <win32/registry.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Registers cadhost with its automation switch, lets CoCreateInstance start it, and drives it from
// the application object down to documents and their commands. Results come back two ways: as the
// HRESULT of a call, and as text in the transcript the host writes. The steps depend on their
// order: the registration precedes the activation, the process handle is opened before Quit, and
// the transcript is read once the host has ended.
const CLSID kClass = {0x6A1F3B52, 0x0C4E, 0x4D7A, {0x91, 0x3B, 0x2E, 0x58, 0xC0, 0x7D, 0x14, 0xF6}};

void register_server(const std::u16string& command) {
  ovls_test_write_class_key(u"CLSID\\{6A1F3B52-0C4E-4D7A-913B-2E58C07D14F6}\\LocalServer32", command);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CadHostAutomation, OpensRunsCommandsAndQuits) {
  const std::string sandbox = ov_test_sandbox();
  const std::string transcript = sandbox + "/transcript.txt";
  const std::string drawing = sandbox + "/job folder/House.dxf";
  std::filesystem::create_directories(sandbox + "/job folder");
  std::filesystem::copy_file(std::string(OV_SOURCE_DIR) + "/fuzz/seeds/acad_dxf/line.dxf", drawing);
  // Program and transcript path are quoted separately, so a space in either does not split the
  // command line.
  register_server(u"\"" + ovw_windows_path(CADHOST) + u".exe\" --automation --transcript \"" +
                  std::u16string(transcript.begin(), transcript.end()) + u"\"");

  IAcad17Application* app = nullptr;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IAcad17Application, reinterpret_cast<void**>(&app)), S_OK);
  IAcad17Documents* docs = nullptr;
  ASSERT_EQ(app->get_Documents(&docs), S_OK);
  IAcad17Document* doc = nullptr;
  BSTR missing = SysAllocString((ovw_windows_path(sandbox) + u"\\none.dxf").c_str());
  // The failed open comes first to show that the host keeps serving afterwards; the same pointer
  // then takes the real document.
  EXPECT_EQ(docs->Open(missing, VARIANT_TRUE, &doc), E_FAIL);
  SysFreeString(missing);
  BSTR name = SysAllocString(ovw_windows_path(drawing).c_str());
  ASSERT_EQ(docs->Open(name, VARIANT_TRUE, &doc), S_OK);
  SysFreeString(name);
  EXPECT_EQ(doc->Activate(), S_OK);
  // Two layers of escapes: C++ turns the four backslashes into two, and the Lisp string reads
  // those as one, so the text printed is: sent C:\a b
  BSTR command = SysAllocString(u"(princ (strcat \"sent \" \"C:\\\\a b\")) ");
  EXPECT_EQ(doc->SendCommand(command), S_OK);
  SysFreeString(command);
  LONG_PTR window = 0;
  EXPECT_EQ(doc->get_HWND(&window), S_OK);
  VARIANT_BOOL visible = VARIANT_TRUE;
  EXPECT_EQ(app->put_Visible(VARIANT_FALSE), S_OK);
  EXPECT_EQ(app->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_FALSE);
  // A second drawing closed by the client; the first stays open, its transcript written at the end.
  IAcad17Document* second = nullptr;
  name = SysAllocString(ovw_windows_path(drawing).c_str());
  ASSERT_EQ(docs->Open(name, VARIANT_TRUE, &second), S_OK);
  SysFreeString(name);
  EXPECT_EQ(second->Close(VARIANT_FALSE), S_OK);
  EXPECT_EQ(second->Close(VARIANT_FALSE), E_FAIL);  // already closed
  second->Release();
  doc->Release();
  docs->Release();
  // Opened while the host still runs, because the handle has to outlive the process for the wait
  // and the exit code.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, ovls_process_id(app));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(app->Quit(), S_OK);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed query cannot pass for a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process);
  app->Release();
  EXPECT_NE(read_file(transcript).find("sent C:\\a b"), std::string::npos) << read_file(transcript);
}

}  // namespace

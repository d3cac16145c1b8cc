// Local servers: the program a class registers is started, the client's calls reach its objects and
// come back with their result codes, a refusing server can be ended, and the messages are checked.
#include <localserver/local_server.h>

#include "class_registration.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/processthreads.h>
#include <win32/registry.h>
#include <win32/kernel.h>
#include <win32/objbase.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the client side of activation against a small server program that logs the calls it
// receives. The fixture registers that program and clears its log; a test then activates the
// class, makes calls and compares the result codes, and in one case the whole log. Environment
// variables steer the server, so they are set before the activation that starts it. The message
// test needs no process and hands bytes straight to the decoder and the receiver.
#define RPC_E_CALL_REJECTED ((HRESULT)0x80010001)

// Has to spell the same identifier as the key text in register_server, or the activation would
// look under another key.
const CLSID kClass = {0x5B0E2C41, 0x9A7D, 0x4E36, {0x8C, 0x2F, 0x61, 0x0B, 0x3D, 0x9E, 0x47, 0xA2}};

void register_server(const std::u16string& command) {
  ovls_test_write_class_key(u"CLSID\\{5B0E2C41-9A7D-4E36-8C2F-610B3D9E47A2}\\LocalServer32", command);
}

std::string read_log(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct LocalServer : ::testing::Test {
  void SetUp() override {
    log = std::string(ov_test_sandbox()) + "/calls.log";
    // The server appends to its log, so lines left by an earlier test would break the exact
    // comparison.
    std::remove(log.c_str());
    setenv("OVLS_TEST_LOG", log.c_str(), 1);
    unsetenv("OVLS_TEST_REFUSE");
    register_server(u"\"" + ovw_windows_path(OVLS_TEST_SERVER) + u".exe\"");
  }
  // Expects rather than asserts, since a gtest ASSERT cannot be used in a function returning a
  // value; callers check for null themselves.
  IAcad17Application* start() {
    IAcad17Application* app = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IAcad17Application, reinterpret_cast<void**>(&app)),
              S_OK);
    return app;
  }
  // Waits (a few seconds at most) for the process to end; its exit code, or STILL_ACTIVE.
  static DWORD wait_for_end(HANDLE process) {
    // The wait's own result can be dropped: a process still running afterwards reports
    // STILL_ACTIVE, which fails the callers' comparison with 0.
    WaitForSingleObject(process, 5000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }
  std::string log;
};

TEST_F(LocalServer, CallsReachTheServerAndComeBackWithTheirResults) {
  IAcad17Application* app = start();
  ASSERT_NE(app, nullptr);
  const DWORD pid = ovls_process_id(app);
  ASSERT_NE(pid, 0u);
  EXPECT_NE(pid, GetCurrentProcessId());
  EXPECT_EQ(ovls_process_id(nullptr), 0u);

  IAcad17Documents* docs = nullptr;
  ASSERT_EQ(app->get_Documents(&docs), S_OK);
  IAcad17Document* doc = nullptr;
  // The umlaut and the space check that the name crosses as UTF-16 intact; the server logs it as
  // UTF-8.
  BSTR name = SysAllocString(u"C:\\Jobs\\Ä b.dwg");
  ASSERT_EQ(docs->Open(name, VARIANT_TRUE, &doc), S_OK);
  SysFreeString(name);
  EXPECT_EQ(ovls_process_id(doc), pid);
  BSTR command = SysAllocString(u"(internal_ov4_renderslice 0 9) ");
  EXPECT_EQ(doc->SendCommand(command), S_OK);
  SysFreeString(command);
  LONG_PTR window = 0;
  EXPECT_EQ(doc->get_HWND(&window), S_OK);
  // The server's window as a handle here: of the server's process, asked for again the same.
  DWORD owner = 0;
  EXPECT_NE(GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &owner), 0u);
  EXPECT_EQ(owner, pid);
  EXPECT_EQ(GetParent(reinterpret_cast<HWND>(window)), nullptr);
  LONG_PTR again = 0;
  EXPECT_EQ(doc->get_HWND(&again), S_OK);
  EXPECT_EQ(again, window);
  // Starts as the opposite of the server's initial state, so the first read proves that the value
  // was really written back.
  VARIANT_BOOL visible = VARIANT_TRUE;
  EXPECT_EQ(app->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_FALSE);
  EXPECT_EQ(app->put_Visible(VARIANT_TRUE), S_OK);
  EXPECT_EQ(app->get_Visible(&visible), S_OK);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(doc->Close(VARIANT_FALSE), S_OK);
  doc->Release();
  docs->Release();

  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(app->Quit(), S_OK);
  EXPECT_EQ(wait_for_end(process), 0u);  // the server's program ends after a Quit it took
  // Nobody is left to answer, so the call fails on the client's side and the expected log ends
  // with Quit.
  EXPECT_EQ(app->put_Visible(VARIANT_TRUE), RPC_E_DISCONNECTED);
  app->Release();
  CloseHandle(process);

  // The space before the line break after SendCommand belongs to the command; HWND appears twice
  // because both requests reached the server.
  EXPECT_EQ(read_log(log),
            "Documents\nOpen C:\\Jobs\\Ä b.dwg read-only\nSendCommand (internal_ov4_renderslice 0 9) \nHWND\nHWND\n"
            "GetVisible\nPutVisible shown\nGetVisible\nClose discard\nQuit\n");
}

TEST_F(LocalServer, RefusedCallsAreAnsweredAndARefusingServerCanBeEnded) {
  // The names are those the server passes to its own call(), not the interface's put_Visible.
  setenv("OVLS_TEST_REFUSE", "Quit,PutVisible", 1);
  IAcad17Application* app = start();
  ASSERT_NE(app, nullptr);
  // Repeated to show that a refusal leaves the connection usable, with each answer still matching
  // its call.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(app->Quit(), RPC_E_CALL_REJECTED) << i;
  EXPECT_EQ(app->put_Visible(VARIANT_TRUE), RPC_E_CALL_REJECTED);
  VARIANT_BOOL visible = VARIANT_TRUE;
  EXPECT_EQ(app->get_Visible(&visible), S_OK);
  // The server stores the new state only when the call is accepted, so the refused PutVisible left
  // it hidden.
  EXPECT_EQ(visible, VARIANT_FALSE);
  const DWORD pid = ovls_process_id(app);
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(TerminateProcess(process, 0));
  EXPECT_EQ(wait_for_end(process), 0u);
  // Signal 0 merely probes for the process. An ended child that nobody has waited for would still
  // be found, so this also proves it was reaped.
  EXPECT_NE(kill(pid_t(pid), 0), 0);  // gone from the process list
  EXPECT_FALSE(TerminateProcess(process, 0));
  CloseHandle(process);
  // Quit is still on the refusal list, but the answer is now the lost connection, not a rejection.
  EXPECT_EQ(app->Quit(), RPC_E_DISCONNECTED);
  app->Release();
  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId()), nullptr);  // only own children
}

TEST_F(LocalServer, ClassesWithoutAServerThatServes) {
  struct Case {
    const char* what;
    std::u16string command;
    HRESULT result;
  } const cases[] = {
      {"missing program", u"C:\\Nowhere\\cad.exe", CO_E_SERVER_EXEC_FAILURE},
      {"a program that does not serve", u"\"" + ovw_windows_path(OVLS_TEST_SERVER) + u".exe\"", CO_E_SERVER_EXEC_FAILURE},
  };
  // Makes the test server return from main before it serves; the first case never gets as far as a
  // program.
  setenv("OVLS_TEST_EXIT", "1", 1);
  for (const Case& c : cases) {
    register_server(c.command);
    // A non-null start value shows that a failed activation sets the pointer to null instead of
    // leaving it untouched.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IAcad17Application, reinterpret_cast<void**>(&object)),
              c.result)
        << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  // SetUp does not clear this variable, so a later test's server would otherwise end at once.
  unsetenv("OVLS_TEST_EXIT");
  IUnknown* object = nullptr;
  // The class is registered under LocalServer32 alone, so a request for an in-process server finds
  // nothing.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

TEST(LocalServerMessages, CutShortOrOverlongMessagesAreRefused) {
  ovls::Request q;
  // Little-endian 32-bit numbers: object 7, method 31, then the arguments, here a text of 2 UTF-16
  // units, a and b. That makes 4 + 4 + 4 + 4 = 16 bytes.
  const uint8_t whole[] = {7, 0, 0, 0, 31, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0};
  ASSERT_TRUE(ovls::decode_request(whole, sizeof whole, q));
  EXPECT_EQ(q.object, 7u);
  EXPECT_EQ(q.method, uint32_t(ovls::kDocSendCommand));
  std::u16string text;
  ovls::Reader args{q.arguments.data(), q.arguments.size()};
  ASSERT_TRUE(args.text(text));
  EXPECT_EQ(text, u"ab");
  // Seven bytes are one short of the object and method numbers.
  EXPECT_FALSE(ovls::decode_request(whole, 7, q));
  ovls::Reader cut{whole + 8, 7};  // the text says 2 units and holds 1.5
  EXPECT_FALSE(cut.text(text));
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  // Read little-endian this is 0x00100001, or 1048577. No body follows and the other end stays
  // open, so the refusal has to come from the length alone.
  const uint8_t huge[] = {0x01, 0x00, 0x10, 0x00};  // one byte past the largest message
  ASSERT_EQ(write(ends[0], huge, 4), 4);
  std::vector<uint8_t> body;
  EXPECT_FALSE(ovls::receive_message(ends[1], body));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

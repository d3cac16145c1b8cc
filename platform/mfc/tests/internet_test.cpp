// The internet classes against a server on the loopback: lines of the reply, its status, and the
// exception of a connection that fails.
#include <afxinet.h>

#include "ov_test_http.h"

#include <gtest/gtest.h>

TEST(InternetSession, OpensAUrlAsLines) {
  // The body mixes a CR LF ending, bare LF endings, an empty line and a last line with no ending.
  ovtest::LoopbackHttpServer server([](const ovtest::LoopbackHttpServer::Request& r) {
    if (r.target == "/gone") return ovtest::LoopbackHttpServer::Reply{404, "x"};
    return ovtest::LoopbackHttpServer::Reply{200, "first\r\nsecond\n\nlast"};
  });
  CInternetSession session(u"Lines Agent");
  const CString url(std::string(server.base() + "/lines").c_str());
  CStdioFile* file = session.OpenURL(url, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_ASCII);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->IsKindOf(RUNTIME_CLASS(CHttpFile)));
  DWORD status = 0;
  EXPECT_TRUE(static_cast<CHttpFile*>(file)->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 200u);
  std::vector<std::u16string> lines;
  CString line;
  while (file->ReadString(line)) lines.push_back(line.str());
  // CR LF counts as one ending, the second LF in a row gives the empty string, and the
  // unterminated "last" is still returned.
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"first", u"second", u"", u"last"}));
  file->Close();
  // Close ends the transfer but leaves the object, which the caller has to delete.
  delete file;

  // An HTTP error status raises no exception: a file still comes back, and only the status query
  // tells 404 from 200.
  CStdioFile* gone = session.OpenURL(CString(std::string(server.base() + "/gone").c_str()));
  ASSERT_TRUE(gone);
  EXPECT_TRUE(static_cast<CHttpFile*>(gone)->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 404u);
  delete gone;
  EXPECT_EQ(server.requests().at(0).headers.at("user-agent"), "Lines Agent");
}

TEST(InternetSession, RefusedConnectionRaises) {
  CInternetSession session(u"Agent");
  const std::string url = "http://127.0.0.1:" + std::to_string(ovtest::LoopbackHttpServer::closed_port()) + "/";
  DWORD error = 0;
  try {
    session.OpenURL(CString(url.c_str()));
  } catch (CInternetException* e) {
    error = e->m_dwError;
    e->Delete();
  }
  // The variable starts at 0, so this also fails when no exception was raised.
  EXPECT_EQ(error, DWORD(ERROR_INTERNET_CANNOT_CONNECT));
}

// The network queue's client against a queue manager of the tests' own in another process: the
// server test and the queue folder on the platform's clock, the job description's bytes, the job id,
// and the mailslot helpers' 8-bit names.
#include <browser2/Mailslots.h>
#include <browser2/NRQueueClient.h>
#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/files.h>
#include <win32/text.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "queue_announcer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace ov4test;
namespace fs = std::filesystem;

namespace {

// Slots in a runtime folder of this program's sandbox (so that parallel test programs never meet),
// on machine ORVHOST, for the user Tester.
class QueueClient : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("OV_COMPUTERNAME", "ORVHOST", 1);
    ovw::clock_set_test_mode(false);
  }
  void TearDown() override { ovw::clock_set_test_mode(false); }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file's text after its byte-order mark, as iconv reads UTF-16LE; the mark and whether a NUL
// unit was met are given apart.
std::u16string utf16_text(const std::string& bytes, bool& mark, bool& nulUnit) {
  mark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  nulUnit = false;
  std::u16string text;
  for (size_t i = mark ? 2 : 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    nulUnit = nulUnit || u == 0;
    text += u;
  }
  return text;
}

const std::regex kJobId("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

}  // namespace

// The server test: the manager's slot answers at once; otherwise an announcement is waited for
// 5000 ms on the clock (which the test moves at once), and nothing can be heard while another
// process serves the announcement slot. A silent manager on this machine gives no queue folder
// after one wait, so neither a description nor an archive path is made (code 2).
TEST_F(QueueClient, TheServerTestOnTheClock) {
  struct Case {
    const char* what;
    std::vector<std::string> announcer;  // empty: none runs
    BOOL active;
    uint64_t waited;
  };
  const Case cases[] = {
      {"no manager", {}, FALSE, 5000},
      {"the manager's slot here", {"--mill"}, TRUE, 0},
      {"the announcement slot held elsewhere", {"--hold"}, FALSE, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QueueAnnouncer> announcer;
    if (!c.announcer.empty()) {
      announcer = std::make_unique<QueueAnnouncer>(c.announcer);
      ASSERT_TRUE(announcer->ready()) << c.what;
    }
    ovw::clock_set_test_mode(true);
    const uint64_t before = ovw::clock_now_ms();
    EXPECT_EQ(CNRQueueClient().IsServerActive(), c.active) << c.what;
    EXPECT_EQ(ovw::clock_now_ms() - before, c.waited) << c.what;
    ovw::clock_set_test_mode(false);
  }

  QueueAnnouncer silent({"--mill"});
  ASSERT_TRUE(silent.ready());
  ovw::clock_set_test_mode(true);
  char folder[MAX_PATH] = "untouched";
  uint64_t before = ovw::clock_now_ms();
  EXPECT_FALSE(CNRQueueClient().GetQueuePath(folder, MAX_PATH));
  EXPECT_EQ(ovw::clock_now_ms() - before, 5000u);
  EXPECT_STREQ(folder, "untouched");
  CNRJobInfo job("P", "Job", "Owner", 50);
  EXPECT_EQ(job.QueueInfoFile(), 2);
  EXPECT_TRUE(job.InfoFilePath().empty());
  char archive[MAX_PATH] = {};
  EXPECT_EQ(job.GetSceneArchivePath(archive, MAX_PATH), 2);
}

// An announcement from a manager on another machine reaches this one: the queue folder is its text
// up to the first NUL (the manager's information behind it is not the folder), each lookup
// waiting for an announcement of its own. A folder that does not fit the buffer is refused whole.
TEST_F(QueueClient, TheQueueFolderComesFromAnAnnouncement) {
  QueueAnnouncer mill({"--announce", "Q:\\Render Queue", "--every", "50"}, {"OV_COMPUTERNAME=MILLHOST"});
  ASSERT_TRUE(mill.ready());
  CNRQueueClient client;
  EXPECT_TRUE(client.IsServerActive());
  char folder[MAX_PATH] = {};
  ASSERT_TRUE(client.GetQueuePath(folder, MAX_PATH));
  EXPECT_STREQ(folder, "Q:\\Render Queue");
  char small[15] = "untouched";
  EXPECT_FALSE(client.GetQueuePath(small, 15));
  EXPECT_STREQ(small, "untouched");

  // The description lands in the folder under the job's id, and the archive path names the same id.
  fs::create_directories(host(u"Q:\\Render Queue"));
  CNRJobInfo job("P", "Job", "Owner", 70);
  EXPECT_EQ(job.QueueInfoFile(), 0);
  char id[40] = {};
  ASSERT_EQ(job.GetJobIdText(id, 40), 0);
  EXPECT_EQ(job.InfoFilePath(), std::string("Q:\\Render Queue\\") + id + ".info");
  EXPECT_TRUE(fs::exists(host(ansi_to_utf16(job.InfoFilePath()))));
  char archive[MAX_PATH] = {};
  ASSERT_EQ(job.GetSceneArchivePath(archive, MAX_PATH), 0);
  EXPECT_EQ(std::string(archive), std::string("Q:\\Render Queue\\") + id + ".sdf");
}

// The description is one line of UTF-16 behind FF FE, without a NUL unit: the four fixed keys
// without blanks around "=", the added pairs with them, in the order added. Values are written as
// given, except that a double quote, which would end a value early and let the rest read as keys
// of their own, becomes an apostrophe. Long texts are written whole.
TEST_F(QueueClient, TheJobDescriptionsLine) {
  const std::string longName(3000, 'n');
  struct Case {
    const char* what;
    std::string name, owner;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::u16string line;
  };
  const Case cases[] = {
      {"no pairs", "Front", "Anna", {},
       u"<xml><nr_pluginid=\"P-1\" nr_job_name=\"Front\" nr_job_owner=\"Anna\" nr_job_computername=\"ORVHOST\" "
       u"/></xml>\r\n"},
      {"pairs in order", "Front", "Anna", {{"rootdwg", "C:\\Dwg\\a b.dwg"}, {"QueuedAs2000", "0"}},
       u"<xml><nr_pluginid=\"P-1\" nr_job_name=\"Front\" nr_job_owner=\"Anna\" nr_job_computername=\"ORVHOST\" "
       u"rootdwg = \"C:\\Dwg\\a b.dwg\" QueuedAs2000 = \"0\" /></xml>\r\n"},
      {"quotes", "My \"best\" view\" nr_pluginid=\"X", "O\"Neil", {{"rootdwg", "a\"b"}},
       u"<xml><nr_pluginid=\"P-1\" nr_job_name=\"My 'best' view' nr_pluginid='X\" nr_job_owner=\"O'Neil\" "
       u"nr_job_computername=\"ORVHOST\" rootdwg = \"a'b\" /></xml>\r\n"},
      {"code page", "Caf\xE9", "J\xFCrgen", {},
       u"<xml><nr_pluginid=\"P-1\" nr_job_name=\"Caf\u00E9\" nr_job_owner=\"J\u00FCrgen\" "
       u"nr_job_computername=\"ORVHOST\" /></xml>\r\n"},
      {"long", longName, "Anna", {{"rootdwg", longName}},
       u"<xml><nr_pluginid=\"P-1\" nr_job_name=\"" + ansi_to_utf16(longName) +
           u"\" nr_job_owner=\"Anna\" nr_job_computername=\"ORVHOST\" rootdwg = \"" + ansi_to_utf16(longName) +
           u"\" /></xml>\r\n"},
  };
  fs::create_directories(host(u"C:\\Queue"));
  const std::string path = host(u"C:\\Queue\\job.info");
  std::ofstream(path) << std::string(50000, 'x');  // an older, longer file is replaced
  for (const Case& c : cases) {
    CNRJobInfo job("P-1", c.name.c_str(), c.owner.c_str(), 10);
    for (const auto& [key, value] : c.pairs) EXPECT_EQ(job.AddValue(key.c_str(), value.c_str()), 0);
    ASSERT_EQ(job.WriteInfoFile("C:\\Queue\\job.info"), 0) << c.what;
    bool mark = false, nul = true;
    EXPECT_EQ(utf16_text(file_bytes(path), mark, nul), c.line) << c.what;
    EXPECT_TRUE(mark) << c.what;
    EXPECT_FALSE(nul) << c.what;
  }
  CNRJobInfo job("P-1", "Front", "Anna", 10);
  EXPECT_EQ(job.WriteInfoFile("C:\\No such folder\\job.info"), 1);
}

// The id is drawn once per job: 36 upper-case hexadecimal digits with hyphens, the same every time
// it is asked, another for another job; a buffer without room for it and its end gets nothing.
TEST_F(QueueClient, TheJobIdText) {
  CNRJobInfo first("P", "N", "O", 50), second("P", "N", "O", 50);
  char a[37] = {}, again[37] = {}, b[37] = {};
  ASSERT_EQ(first.GetJobIdText(a, 37), 0);
  ASSERT_EQ(first.GetJobIdText(again, 37), 0);
  ASSERT_EQ(second.GetJobIdText(b, 37), 0);
  EXPECT_TRUE(std::regex_match(a, kJobId)) << a;
  EXPECT_STREQ(a, again);
  EXPECT_STRNE(a, b);
  char small[36] = "untouched";
  EXPECT_EQ(first.GetJobIdText(small, 36), 5);
  EXPECT_STREQ(small, "untouched");
}

// The helpers' 8-bit names reach the same slots as the wide ones, both ways.
TEST_F(QueueClient, EightBitSlotNamesAreTheSameSlots) {
  CMailslotServer narrowServer;
  ASSERT_TRUE(narrowServer.Open("139FD3F5-5A46-48b7-BF8A-EE723AC7A0C2", 0, 0, nullptr));
  CMailslotServer wideTwin;
  EXPECT_FALSE(wideTwin.Open(u"139fd3f5-5a46-48B7-bf8a-ee723ac7a0c2", 0, 0, nullptr));  // taken already
  CMailslotClient wideClient;
  ASSERT_TRUE(wideClient.Open(u".", u"139FD3F5-5A46-48b7-BF8A-EE723AC7A0C2", nullptr));
  DWORD written = 0;
  ASSERT_TRUE(wideClient.Write("C:\\Queue", 9, &written));
  std::string folder;
  EXPECT_TRUE(NRReadQueuePath(narrowServer, folder));
  EXPECT_EQ(folder, "C:\\Queue");

  CMailslotServer wideServer;
  ASSERT_TRUE(wideServer.Open(u"Offers", 0, 0, nullptr));
  CMailslotClient narrowClient;
  ASSERT_TRUE(narrowClient.Open("ORVHOST", "offers", nullptr));
  ASSERT_TRUE(narrowClient.Write("x", 1, &written));
  EXPECT_EQ(wideServer.GetNextMessageSize(), 1u);
  EXPECT_FALSE(narrowClient.Open(".", "nobody", nullptr));
}

// What the reader takes of a waiting announcement: the text to the first NUL; nothing from an
// empty one, one that starts with its NUL, or an empty slot.
TEST_F(QueueClient, AnnouncementsAsTheClientReadsThem) {
  struct Case {
    std::string message;
    BOOL read;
    std::string folder;
  };
  const Case cases[] = {
      {std::string("C:\\Q\0<xml/>\0", 12), TRUE, "C:\\Q"},
      {"C:\\Q", TRUE, "C:\\Q"},  // a manager that sends no NUL: all of it is the folder
      {std::string("\0C:\\Q", 5), FALSE, ""},
  };
  CMailslotServer slot;
  ASSERT_TRUE(slot.Open("announcements", 0, 0, nullptr));
  CMailslotClient writer;
  ASSERT_TRUE(writer.Open(".", "announcements", nullptr));
  std::string folder = "x";
  EXPECT_FALSE(NRReadQueuePath(slot, folder));  // nothing waits
  for (const Case& c : cases) {
    DWORD written = 0;
    ASSERT_TRUE(writer.Write(c.message.data(), DWORD(c.message.size()), &written));
    EXPECT_EQ(NRReadQueuePath(slot, folder), c.read) << c.message;
    EXPECT_EQ(folder, c.folder) << c.message;
  }
}

// The one-line records, the announcements, the offer's paths and the line files.
#include <netrender/messages.h>

#include <gtest/gtest.h>
#include <win32/messagebox.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The bytes of a literal that holds NULs, without the terminator the compiler adds.
template <size_t N>
std::string bytes_of(const char (&text)[N]) {
  // N counts the added terminator too. "C:\\q\0" is an array of 6 and gives a string of 5, its own
  // NUL included; a plain conversion from const char* would stop after 4.
  return std::string(text, N - 1);
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One line of text with what Read must return and what the record must hold afterwards. A refused
// line is expected to leave no attributes.
struct ReadCase {
  const char* what;
  const char* text;
  bool ok;
  Attributes attributes;
  int boxes;  // "String already assigned" boxes shown
};

TEST(XmlLineTest, ReadsTheForms) {
  // Either tag may be all lower or all upper case but not mixed, and blanks around names and
  // inside quotes are trimmed. In the duplicate case reading ends at the repeated name: Read still
  // returns true, Name keeps "first", and c, which comes later, is not taken.
  const ReadCase cases[] = {
      {"lower-case tags, with and without blanks", "<xml><a=\"1\" b = \"2\" /></xml>", true, {{"a", "1"}, {"b", "2"}}, 0},
      {"upper-case tags", "  <XML><nr_x = \"v\" /></XML>\r\n", true, {{"nr_x", "v"}}, 0},
      {"mixed-case tags", "<Xml><a=\"1\" /></Xml>", false, {}, 0},
      {"blanks inside the quotes", "<XML>< a = \"  spaced  \" b=\"x\"/></XML>", true, {{"a", "spaced"}, {"b", "x"}}, 0},
      {"duplicate in another case", "<xml><Name=\"first\" NAME=\"second\" c=\"3\"/></xml>", true, {{"Name", "first"}}, 1},
      {"no closing tag", "<xml><a=\"1\" />", false, {}, 0},
      {"no inner slash", "<xml><a=\"1\" ></xml>", false, {}, 0},
      {"no attribute", "<xml>< /></xml>", false, {}, 0},
      {"unclosed value", "<xml><a=\"1 /></xml>", false, {}, 0},
      {"empty value kept on reading", "<xml><a=\"\" b=\"2\"/></xml>", true, {{"a", ""}, {"b", "2"}}, 0},
      {"empty text", "", false, {}, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the boxes of an earlier case would be counted for this one.
    ovw::msgbox_clear();
    CNRXMLLine line;
    EXPECT_EQ(line.Read(c.text), c.ok);
    EXPECT_EQ(line.Attributes(), c.attributes);
    const auto boxes = ovw::msgbox_log();
    // Stops the test on a wrong count, so that boxes[0] below is not read from an empty list.
    ASSERT_EQ(int(boxes.size()), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0].caption, u"String already assigned");
      // The box shows the spelling that came first, Name, and not the NAME that repeated it.
      EXPECT_EQ(boxes[0].text, u"Name");
    }
  }
}

TEST(XmlLineTest, ValuesAreFoundWithoutRegardToCaseAndNeverAddedBySetValue) {
  CNRXMLLine line;
  std::string v;
  EXPECT_FALSE(line.GetValue("a", v));  // not valid yet
  ASSERT_TRUE(line.Read("<xml><Alpha=\"1\"/></xml>"));
  EXPECT_TRUE(line.GetValue("ALPHA", v));
  EXPECT_EQ(v, "1");
  // The value is replaced but the name keeps its first spelling: the line written below has Alpha,
  // not alpha.
  EXPECT_TRUE(line.SetValue("alpha", "2"));
  EXPECT_FALSE(line.SetValue("beta", "3"));
  std::string out;
  ASSERT_TRUE(line.Write(out));
  EXPECT_EQ(out, "<XML><Alpha = \"2\" /></XML>");
  // Puts the record back to the state before its first Read, in which both looking up and writing
  // fail.
  line.Clear();
  EXPECT_FALSE(line.GetValue("alpha", v));
  EXPECT_FALSE(line.Write(out));
}

TEST(XmlLineTest, WriteSkipsEmptyValues) {
  CNRXMLLine line;
  // AddValue works on a fresh record without a Read, and makes it valid for Write even when the
  // value is empty.
  ASSERT_TRUE(line.AddValue("a", ""));
  std::string out;
  ASSERT_TRUE(line.Write(out));
  EXPECT_EQ(out, "<XML></></XML>");
  ASSERT_TRUE(line.AddValue("b", "x y"));
  ASSERT_TRUE(line.Write(out));
  EXPECT_EQ(out, "<XML><b = \"x y\" /></XML>");
  // The empty attribute does not survive the trip, so a reader of the written line cannot tell an
  // empty value from one that was not there.
  CNRXMLLine back;
  ASSERT_TRUE(back.Read(out.c_str()));
  EXPECT_EQ(back.Attributes(), (Attributes{{"b", "x y"}}));
}

TEST(XmlLineTest, ADuplicateGoesToTheTraceWhenOneIsSet) {
  ovw::msgbox_clear();
  CNRXMLLine line;
  std::vector<std::string> traced;
  // With a trace set, the name goes to this function in place of a message box. Reading still
  // succeeds, and again the first spelling is the one reported.
  line.SetDuplicateTrace([&](const std::string& name) { traced.push_back(name); });
  EXPECT_TRUE(line.Read("<xml><a=\"1\" A=\"2\"/></xml>"));
  EXPECT_EQ(traced, std::vector<std::string>{"a"});
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

// A line of as many attributes as a record may hold reads whole, a repeated name after all of them
// is still caught, and a line of one more is refused without a part of it kept.
TEST(XmlLineTest, LongLinesUpToTheAttributeLimit) {
  // Builds a line with n different names, n0 up to n(n - 1), and, when last is given, one more
  // attribute behind them.
  auto line_of = [](size_t n, const char* last) {
    std::string text = "<xml><";
    for (size_t i = 0; i < n; ++i) text += "n" + std::to_string(i) + "=\"v\" ";
    if (last) text += std::string(last) + "=\"again\" ";
    return text + "/></xml>";
  };
  ovw::msgbox_clear();
  CNRXMLLine line;
  std::vector<std::string> traced;
  line.SetDuplicateTrace([&](const std::string& name) { traced.push_back(name); });
  // One below the limit, so that the repeated name is the last attribute the record has room for.
  // N0 must be recognised as the n0 at the very start, across the whole list and in another case.
  ASSERT_TRUE(line.Read(line_of(CNRXMLLine::kMaxAttributes - 1, "N0").c_str()));
  EXPECT_EQ(line.Attributes().size(), CNRXMLLine::kMaxAttributes - 1);
  EXPECT_EQ(traced, std::vector<std::string>{"n0"});
  std::string v;
  // The names run from n0 to n(kMaxAttributes - 2) here, so this number must not lie beyond that
  // end if the limit is changed.
  ASSERT_TRUE(line.GetValue("N131070", v));
  EXPECT_EQ(v, "v");
  // The same record is read again: the new line replaces the old attributes, and so exactly the
  // limit is held and not twice as many.
  ASSERT_TRUE(line.Read(line_of(CNRXMLLine::kMaxAttributes, nullptr).c_str()));
  EXPECT_EQ(line.Attributes().size(), CNRXMLLine::kMaxAttributes);
  EXPECT_FALSE(line.AddValue("more", "x"));
  // One attribute too many also costs the record what it held from the line before; it ends empty,
  // and n0 is no longer found.
  EXPECT_FALSE(line.Read(line_of(CNRXMLLine::kMaxAttributes + 1, nullptr).c_str()));
  EXPECT_TRUE(line.Attributes().empty());
  EXPECT_FALSE(line.GetValue("n0", v));
}

TEST(SliceOfferTest, RoundTripsAndRequiresEveryAttribute) {
  // The fields are the job's package, the queue folder, the slice's image, the slice index, the
  // stamp and the first and last row. The stamp counts seconds since midnight: 35990 is 09:59:50.
  NRSliceOffer offer{"C:\\queue\\JOB.sdf", "C:\\queue", "C:\\queue\\JOB_3.bmp", "3", 35990, 64, 95};
  const std::string text = NRWriteSliceOffer(offer);
  CNRXMLLine reader;
  NRSliceOffer back;
  ASSERT_TRUE(NRReadSliceOffer(reader, text.c_str(), back));
  EXPECT_EQ(back.fullSdfPath, offer.fullSdfPath);
  EXPECT_EQ(back.fullSlicePath, offer.fullSlicePath);
  EXPECT_EQ(back.currentSliceIndex, "3");
  EXPECT_EQ(back.timestamp, 35990);
  EXPECT_EQ(back.startOfSlice, 64);
  EXPECT_EQ(back.endOfSlice, 95);

  // Takes the attributes away one at a time, so a reader that forgot to require one of them fails
  // under that name.
  for (const char* name : {"nr_fullsdfpath", "nr_queuepath", "nr_fullslicepath", "nr_currentsliceindex",
                           "nr_timestamp", "nr_startofslice", "nr_endofslice"}) {
    SCOPED_TRACE(name);
    CNRXMLLine edit;
    ASSERT_TRUE(edit.Read(text.c_str()));
    // This works because Write leaves out empty values; SetValue itself cannot remove an
    // attribute.
    ASSERT_TRUE(edit.SetValue(name, ""));  // written without it
    std::string without;
    ASSERT_TRUE(edit.Write(without));
    EXPECT_FALSE(NRReadSliceOffer(reader, without.c_str(), back));
  }
  // Here the seven attributes are present and the stamp "12x" is what must be refused: a number
  // followed by other characters is not cut down to 12.
  EXPECT_FALSE(NRReadSliceOffer(reader, "<XML><nr_fullsdfpath = \"a.sdf\" nr_queuepath = \"q\" nr_fullslicepath = "
                                        "\"s.bmp\" nr_currentsliceindex = \"1\" nr_timestamp = \"12x\" "
                                        "nr_startofslice = \"0\" nr_endofslice = \"1\" /></XML>",
                                back));
}

TEST(SliceOfferTest, PathsMustLieInsideTheQueueFolder) {
  // Upper and lower case count as equal, and so do the two slashes. The queue must be an absolute
  // folder, and both files must lie below it: "C:\queue2\J_1.bmp" begins with "C:\queue", but a 2
  // follows where a separator must stand. A ".." is refused wherever it appears, even when the
  // queue path holds it too, and the folder itself does not pass as the job's package.
  struct Case {
    const char* queue;
    const char* sdf;
    const char* slice;
    bool safe;
  } cases[] = {
      {"C:\\queue", "C:\\queue\\J.sdf", "C:\\queue\\J_1.bmp", true},
      {"c:/Queue/", "C:\\QUEUE\\J.sdf", "C:\\queue\\sub\\J_1.bmp", true},
      {"\\\\server\\share\\q", "\\\\server\\share\\q\\J.sdf", "\\\\server\\share\\q\\J_1.bmp", true},
      {"C:\\queue", "C:\\elsewhere\\J.sdf", "C:\\queue\\J_1.bmp", false},
      {"C:\\queue", "C:\\queue\\J.sdf", "C:\\queue2\\J_1.bmp", false},
      {"C:\\queue", "C:\\queue\\..\\J.sdf", "C:\\queue\\J_1.bmp", false},
      {"C:\\queue", "C:\\queue\\J.sdf", "C:\\queue\\x/../../J_1.bmp", false},
      {"C:\\queue\\..", "C:\\queue\\..\\J.sdf", "C:\\queue\\..\\J_1.bmp", false},
      {"/srv/queue", "\\srv\\queue\\J.sdf", "/srv/queue/J_1.bmp", true},  // a host folder
      {"queue", "queue\\J.sdf", "queue\\J_1.bmp", false},
      {"C:\\queue", "C:\\queue", "C:\\queue\\J_1.bmp", false},
      {"C:\\queue", "C:\\queue\\J.sdf", "C:\\queue\\.bmp", false},  // no slice base inside
      {"", "J.sdf", "J_1.bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " | " + c.sdf + " | " + c.slice);
    // The check gets just the three paths; index, stamp and rows keep their defaults and must not
    // influence the result.
    NRSliceOffer offer;
    offer.queuePath = c.queue;
    offer.fullSdfPath = c.sdf;
    offer.fullSlicePath = c.slice;
    EXPECT_EQ(NRSliceOfferPathsSafe(offer), c.safe);
  }
}

TEST(DerivedPathTest, SliceBaseAndJobFile) {
  std::string out;
  ASSERT_TRUE(NRSliceBase("C:\\q\\JOB_2.bmp", out));
  EXPECT_EQ(out, "C:\\q\\JOB_2");
  // The base is whatever stands before the last '.', wherever that is. Callers therefore get a
  // folder's beginning for a name without an extension, and not a failure.
  ASSERT_TRUE(NRSliceBase("C:\\q.d\\JOB_2", out));  // the only '.' lies in a folder name
  EXPECT_EQ(out, "C:\\q");
  // Fails when there is no '.', and on the next line when there is nothing in front of it.
  EXPECT_FALSE(NRSliceBase("C:\\q\\JOB", out));
  EXPECT_FALSE(NRSliceBase(".bmp", out));
  ASSERT_TRUE(NRJobFilePath("C:\\q\\G.sdf", out));
  EXPECT_EQ(out, "C:\\q\\G.info");
  EXPECT_FALSE(NRJobFilePath("C:\\q\\G", out));
}

TEST(AnnouncementTest, ServerInfoForms) {
  NRServerInfo info{"C:\\queue", true, "MILLHOST", "alice", "127.0.0.5"};
  // The announcement is the queue path, a NUL, the XML text and a closing NUL. It has to be passed
  // on with data() and size(), because c_str() alone would show just the path.
  const std::string bytes = NRBuildServerInfo(info);
  ASSERT_EQ(bytes.back(), '\0');
  NRServerInfo back;
  ASSERT_TRUE(NRParseServerInfo(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.queuePath, "C:\\queue");
  EXPECT_TRUE(back.hasInfo);
  EXPECT_EQ(back.computerName, "MILLHOST");
  EXPECT_EQ(back.userName, "alice");
  EXPECT_EQ(back.ip, "127.0.0.5");

  // The path is taken up to the first NUL. What follows may be absent, cut off or unreadable:
  // parsing still succeeds and merely hasInfo stays false.
  struct Case {
    std::string bytes;
    const char* queue;
    bool hasInfo;
  } cases[] = {
      {std::string("C:\\q"), "C:\\q", false},                         // no NUL at all: an older manager
      {bytes_of("C:\\q\0"), "C:\\q", false},                    // nothing behind the NUL
      {bytes_of("C:\\q\0<xml><Other/></xml>\0"), "C:\\q", false},  // no TheMillInfo
      {bytes_of("C:\\q\0garbage"), "C:\\q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    // back still has hasInfo true from the full announcement above, so the first case also shows
    // that parsing resets it.
    ASSERT_TRUE(NRParseServerInfo(c.bytes.data(), c.bytes.size(), back));
    EXPECT_EQ(back.queuePath, c.queue);
    EXPECT_EQ(back.hasInfo, c.hasInfo);
  }
  // Without any bytes there is no path either, and that is a failure.
  EXPECT_FALSE(NRParseServerInfo("", 0, back));
}

// The information tool shows each attribute only when it was sent, and the whole of a long text.
TEST(AnnouncementTest, ServerInfoAttributesAsSentAndAtTheirLength) {
  const std::string name(300, 'M');
  // The closing NUL is added as a character: as the literal "\0" it would count as an empty string
  // and add nothing.
  const std::string bytes = bytes_of("C:\\q\0") + "<xml><TheMillInfo ComputerName=\"" + name + "\"/></xml>" + '\0';
  NRServerInfo back;
  ASSERT_TRUE(NRParseServerInfo(bytes.data(), bytes.size(), back));
  EXPECT_TRUE(back.hasInfo);
  EXPECT_TRUE(back.hasComputerName);
  // The 300 characters must come back uncut, so the parser may not pass the name through a shorter
  // fixed buffer.
  EXPECT_EQ(back.computerName, name);
  EXPECT_FALSE(back.hasUserName);
  EXPECT_FALSE(back.hasIp);
  NRNodeInfo node;
  const std::string text = "<xml><SRXInfo ComputerName=\"N\"/></xml>";
  ASSERT_TRUE(NRParseNodeInfo(text.c_str(), text.size(), node));
  EXPECT_FALSE(node.hasIp);
}

TEST(AnnouncementTest, NodeInfoWithAndWithoutUser) {
  NRNodeInfo info;
  info.computerName = "NODE1";
  info.ip = "127.0.0.7";
  std::string text = NRBuildNodeInfo(info);
  // hasUserName is false by default, and the attribute is then left out instead of being sent
  // empty.
  EXPECT_EQ(text.find("UserName"), std::string::npos);
  EXPECT_NE(text.find("SRXInfo"), std::string::npos);
  NRNodeInfo back;
  // Given with its terminator here and without it further down; the parser must accept both
  // lengths.
  ASSERT_TRUE(NRParseNodeInfo(text.c_str(), text.size() + 1, back));
  EXPECT_FALSE(back.hasUserName);
  EXPECT_EQ(back.computerName, "NODE1");
  EXPECT_EQ(back.ip, "127.0.0.7");
  info.hasUserName = true;
  info.userName = "bob";
  text = NRBuildNodeInfo(info);
  ASSERT_TRUE(NRParseNodeInfo(text.c_str(), text.size(), back));
  EXPECT_TRUE(back.hasUserName);
  EXPECT_EQ(back.userName, "bob");
  // 25 is the full length of this text, so it is refused for its element, which belongs to the
  // manager's announcement, and not for being cut short.
  EXPECT_FALSE(NRParseNodeInfo("<xml><TheMillInfo/></xml>", 25, back));
}

TEST(LineFileTest, LockLineIsUtf16WithMarkAndCrLf) {
  const std::string line = NRWriteSliceLock({"NODE1", "127.0.0.7", 36050});
  EXPECT_EQ(line, "<XML><nr_lock_computername = \"NODE1\" nr_lock_ipaddress = \"127.0.0.7\" nr_lock_timestamp = "
                  "\"36050\" /></XML>");
  const std::string bytes = NRLineFileBytes(line);
  // Two bytes for the mark, then two for each character, with CR and LF counted as characters: a
  // line "ab" would make 2 + 2 * 4 = 10 bytes.
  ASSERT_EQ(bytes.size(), 2 + 2 * (line.size() + 2));
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The length is given because the text holds NULs; without it the string would end after the CR.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
  std::string first;
  ASSERT_TRUE(NRFirstLineOfBytes(bytes.data(), bytes.size(), first));
  // The first line comes back without mark or line end, ready for the record reader.
  EXPECT_EQ(first, line);
  CNRXMLLine reader;
  NRSliceLock lock;
  ASSERT_TRUE(NRReadSliceLock(reader, first.c_str(), lock));
  EXPECT_EQ(lock.ipAddress, "127.0.0.7");
  EXPECT_EQ(lock.timestamp, 36050);
  EXPECT_FALSE(NRFirstLineOfBytes("<xml>", 5, first));   // no mark
  EXPECT_FALSE(NRFirstLineOfBytes("\xFF\xFE\r\0", 4, first));  // no text
}

TEST(LineFileTest, JobInfoNeedsItsFiveAttributes) {
  CNRXMLLine reader;
  NRJobInfo info;
  const char* full = "<xml><nr_pluginid=\"7BFF6552-D40F-4690-BA16-E385857573CA\" nr_job_name=\"box\" nr_job_owner=\"al\" "
                     "rootdwg = \"C:\\d\\box.dwg\" nr_job_slicestorender = \"7\" nr_job_slicesrendered = \"0\" /></xml>";
  ASSERT_TRUE(NRReadJobInfo(reader, full, info));
  EXPECT_EQ(info.pluginId, "7BFF6552-D40F-4690-BA16-E385857573CA");
  // The counts are kept as text, just as they stand in the file.
  EXPECT_EQ(info.slicesToRender, "7");
  EXPECT_FALSE(NRReadJobInfo(reader,
                             "<xml><nr_pluginid=\"x\" nr_job_name=\"box\" nr_job_owner=\"al\" "
                             "nr_job_slicestorender = \"7\" /></xml>",
                             info));  // the manager has not counted the rendered slices yet
}

TEST(ClockTest, LockStampsAreOnTheManagersClock) {
  SYSTEMTIME atOffer{};
  atOffer.wHour = 10;
  // The offset is the local time at which the offer came, less the manager's stamp in it: 36000 -
  // 35990 = 10, so this machine's clock is 10 seconds ahead.
  const int offset = NRSecondsSinceMidnight(atOffer) - 35990;
  EXPECT_EQ(offset, 10);
  SYSTEMTIME later{};
  later.wHour = 10;
  later.wMinute = 1;
  // One minute later the local clock shows 36060; less the offset that is 36050, which is 60 after
  // the offer's stamp. Locks of machines with different clocks can so be compared.
  EXPECT_EQ(NRSecondsSinceMidnight(later) - offset, 36050);
}

}  // namespace

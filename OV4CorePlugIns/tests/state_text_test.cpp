// The state text: items as they are written in any process locale, keys found only where an item
// begins, the typed readers, and the glare's state round trip.
#include <gtest/gtest.h>

#include "glare.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// Checks the text form of effect state at two levels: the free functions that append and read
// single items, and a glare plug-in that writes and reads its whole state through them. The locale
// test switches the process-wide C locale, so it relies on a scoped object to put "C" back even
// when an assertion leaves the test early. The other tests feed literal state strings, including
// malformed ones, and check both the result and what happens to the output variable.
extern char** environ;

namespace {

// A German locale (decimal comma) compiled into a folder of the test's own, since the machine
// need not have it installed; removed again with the object.
class GermanLocale {
 public:
  GermanLocale() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ov4pep_locale_XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_folder = pattern;
    const std::string out = m_folder + "/de_DE.UTF-8";
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
      waitpid(pid, &status, 0);
    // setlocale searches LOCPATH for a folder named after the locale, which is why the output
    // folder is called de_DE.UTF-8.
    setenv("LOCPATH", m_folder.c_str(), 1);
  }
  ~GermanLocale() {
    // Leave the German locale before its folder and search path go away, so later tests run in "C"
    // again.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }

 private:
  std::string m_folder;
};

// 128 characters; with the five zeros that follow the text, this gives the 133 bytes expected
// below.
constexpr char kDefaults[] =
    "<white_point_bound = 0.990000><area_value = 1.000000><use_photometric_info = 0><samples = 1>"
    "<use_log_scale = 0><gain = 1.000000>";

TEST(StateText, DefaultsAreWrittenInTheCNotationWhateverTheLocale) {
  GermanLocale german;
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, std::strcmp(locale, "C") == 0 ? "0.5" : "0,5");  // the locale is in force
    COV4GlarePlugIn glare;
    ULONG length = 0;
    ASSERT_TRUE(glare.WriteState(nullptr, length));
    EXPECT_EQ(length, 133u);
    // Three spare bytes filled with 'x' make a write past the reported length visible.
    std::vector<char> buffer(length + 3, 'x');
    ASSERT_TRUE(glare.WriteState(buffer.data(), length));
    EXPECT_EQ(std::string(buffer.data()), kDefaults);
    // Exactly length bytes: the text, five zeros; nothing past them.
    EXPECT_EQ(std::string(buffer.data() + 128, 5), std::string(5, '\0'));
    EXPECT_EQ(buffer[133], 'x');
    COV4GlarePlugIn other;
    // Values unlike the defaults, so a read that stored nothing would fail the checks below.
    other.m_whitePoint = 0.5f, other.m_gain = 3.0f, other.m_samples = 4;
    ASSERT_TRUE(other.ReadState(buffer.data(), length));
    EXPECT_FLOAT_EQ(other.m_whitePoint, 0.99f);
    EXPECT_FLOAT_EQ(other.m_gain, 1.0f);
    EXPECT_EQ(other.m_samples, 1);
  }
}

TEST(StateText, KeysAreFoundOnlyWhereAnItemBegins) {
  struct Case {
    const char* state;
    const char* key;
    bool found;
    double value;
  } cases[] = {
      {"<sensitivity = 0.5><sensitivity_0 = 0.7>", "sensitivity", true, 0.5},
      {"<sensitivity = 0.5><sensitivity_0 = 0.7>", "sensitivity_0", true, 0.7},
      {"<starting_distance = 3><distance = 10>", "distance", true, 10},
      {"<gain = 1.5>", "gain", true, 1.5},
      {"<gain=2>", "gain", true, 2},
      {"<gain = >", "gain", false, 0},
      {"<gain = 2", "gain", false, 0},
      {"<gain 2>", "gain", false, 0},
      {"<name = gain><x = 1>", "gain", false, 0},
      {"<gain = 1e400>", "gain", true, HUGE_VAL},
      {"<gain = abc>", "gain", true, 0},
      {"", "gain", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " / " + c.key);
    // A sentinel: when the key is not found, the reader must leave the caller's value at -1.
    double value = -1;
    EXPECT_EQ(ReadStateDouble(c.state, c.key, value), c.found);
    EXPECT_EQ(value, c.found ? c.value : -1);
  }
  float f = 0;
  EXPECT_TRUE(ReadStateFloat("<gain = 1e300>", "gain", f));  // past float: infinite, not undefined
  EXPECT_TRUE(std::isinf(f));
  int n = 0;
  EXPECT_TRUE(ReadStateInt("<samples = 99999999999>", "samples", n));
  EXPECT_EQ(n, INT32_MAX);
  std::string text;
  // Blanks around the value are dropped, those inside it stay.
  EXPECT_TRUE(ReadStateString("<name =  a b  >", "name", text));
  EXPECT_EQ(text, "a b");
  EXPECT_FALSE(FindStateValue(nullptr, "gain", text));
}

TEST(StateText, ItemsKeepTheirFormsAndReadBack) {
  std::string text;
  // Doubles keep six significant digits (123.4567 becomes 123.457), while floats get six decimals
  // (0.25 becomes 0.250000).
  EXPECT_EQ(AppendStateDouble(text, "d", 123.4567), 1);
  AppendStateFloat(text, "f", 0.25f);
  AppendStateInt(text, "i", -7);
  AppendStateString(text, "s", "word");
  EXPECT_EQ(text, "<d = 123.457><f = 0.250000><i = -7><s = word>");
  double d = 0;
  ASSERT_TRUE(ReadStateDouble(text.c_str(), "d", d));
  EXPECT_EQ(d, 123.457);
}

TEST(StateText, AReadStopsAtTheFirstMissingKeyKeepingWhatItRead) {
  COV4GlarePlugIn glare;
  EXPECT_FALSE(glare.ReadState(nullptr, 0));
  EXPECT_FALSE(glare.ReadState("", 0));
  const char partial[] =
      "<white_point_bound = 0.5><area_value = 2><use_photometric_info = 1><samples = 0><use_log_scale = 1>";
  // Gain, the last item, is absent: the result is false although the five items before it are
  // stored. The length of 0 does not keep the text from being read.
  EXPECT_FALSE(glare.ReadState(partial, 0));
  EXPECT_FLOAT_EQ(glare.m_whitePoint, 0.5f);
  EXPECT_FLOAT_EQ(glare.m_area, 2.0f);
  EXPECT_TRUE(glare.m_photometric);
  EXPECT_EQ(glare.m_samples, 1);  // a step below 1 reads as every pixel
  EXPECT_TRUE(glare.m_logScale);
  EXPECT_FLOAT_EQ(glare.m_gain, 1.0f);
}

}  // namespace

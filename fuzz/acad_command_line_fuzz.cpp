// The command line on arbitrary text: the "Command:" prompt reading a script, the typed input that
// its commands' prompts read (items, quotes, Escape, transparent calls), the built-in commands, a
// module's command that queues text and prompts, and the user's typed answers. AutoLISP is left
// out (its own reader is bounded, and its loops run as long as they are told to): "(" is a blank.
#include "aced.h"
#include "fuzz_input.h"

#include <win32/user_script.h>

namespace {

void asking() {
  ads_point p;
  acedGetPoint(nullptr, u"Point: ", p);
  acDocManagerPtr()->sendStringToExecute(curDoc(), u"REGEN\n", false);
  ACHAR text[64];
  acedGetString(0, u"Text: ", text, 64);
  ads_real r;
  acedGetReal(u"Real: ", &r);
}

void transparent() {
  ACHAR kw[32];
  acedInitGet(0, u"Yes No");
  acedGetKword(u"Keyword: ", kw, 32);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  acedRegCmds->addCommand(u"FUZZ", u"ASK", u"ASK", ACRX_CMD::kMODAL, asking);
  acedRegCmds->addCommand(u"FUZZ", u"TASK", u"TASK", ACRX_CMD::kTRANSPARENT, transparent);
  return 0;
}

// The first byte splits the rest: the script's text, then the user's typed answers, a line each;
// the answers' last line is also typed on the keyboard as the script starts (keys that reach the
// command line at once). Bytes are taken as characters 0-255, so Escape and line ends come through
// as they are.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split = std::min<size_t>(size - 1, data[0] * (size - 1) / 255);
  std::u16string script, answers;
  for (size_t i = 1; i < size; ++i) {
    const char16_t c = data[i] == '(' ? u' ' : char16_t(data[i]);
    (i <= split ? script : answers) += c;
  }
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) return 0;
  size_t start = 0;
  while (start <= answers.size()) {
    size_t end = answers.find(u'\n', start);
    if (end == std::u16string::npos) end = answers.size();
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = answers.substr(start, end - start);
    ovw::script_cad_answer(a);
    start = end + 1;
  }
  const size_t last = answers.rfind(u'\n');
  ovacad_type_keys(last == std::u16string::npos ? answers : answers.substr(last + 1));
  ovacad_run_script(script);
  ovw::script_clear();
  while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}

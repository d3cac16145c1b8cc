// The command line on arbitrary text: the "Command:" prompt reading a script, the typed input that
// its commands' prompts read (items, quotes, Escape, transparent calls), the built-in commands, a
// module's command that queues text and prompts, and the user's typed answers. AutoLISP is left
// out (its own reader is bounded, and its loops run as long as they are told to): "(" is a blank.
#include "aced.h"
#include "command_line_input.h"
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

// The script's text and the user's typed answers (command_line_input.h); the answers' last line is
// also typed on the keyboard as the script starts (keys that reach the command line at once).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ovfuzz::CommandLineInput in = ovfuzz::split_command_line_input(data, size);
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) return 0;
  ovfuzz::script_answer_lines(in.answers);
  const size_t last = in.answers.rfind(u'\n');
  ovacad_type_keys(last == std::u16string::npos ? in.answers : in.answers.substr(last + 1));
  ovacad_run_script(in.script);
  ovw::script_clear();
  while (acDocManagerPtr()->documentCount() > 0) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}

#pragma once
// What a drag takes from the user: the typed input and the scriptable user's answers as one
// stream of pointer moves, picks, keywords, empty answers and cancels.
#include <string>

namespace ovacad {

struct DragEvent {
  enum Kind { Cancel, Move, Point, Keyword, Null, Other } kind = Cancel;
  double v[3] = {0, 0, 0};  // user coordinates
  int keywordIndex = 0;     // of the keyword list, from 0
};

// The user's next event in a drag that shows the prompt. Typed text is a keyword of the list, a
// point (relative to the base with "@"), or an empty answer (skipped unless accepted); other
// answers are refused and the next one taken. The transcript gets the prompt and the final answer.
// With other input accepted, a text that is neither (an empty one included, unless empty answers
// are accepted) is the event Other.
DragEvent take_drag_event(const std::u16string& keywords, const double* baseUcs, bool nullAccepted,
                          const std::u16string& prompt, bool otherAccepted = false);

}  // namespace ovacad

// The scene-object toolkit: the library search it gives the core, and the scene documents of
// drawings from their creation to their drawing's end.
#include "library_state.h"
#include "ov3objects/utility.h"
#include "ov4acad/scene_hooks.h"
#include "scene_fixture.h"

#include <string>
#include <vector>

using namespace scenetest;

namespace {

// A toolkit whose library search lists given paths, and which notes the drawings it is told end.
class ListingToolkit : public COv4AcToolkit {
 public:
  int FindLibraryFiles(const WCHAR* pattern, COv3FileList* list) override {
    asked.push_back(pattern);
    for (const char16_t* p : paths) list->AddItem(p);
    return found;
  }
  int AcadDocToBeDestroyed(COv4AcDoc* doc, AcApDocument* drawing) override {
    // The document is whole while the toolkit hears of the end.
    ended.push_back({doc, drawing, doc->Data()});
    return -1;
  }
  struct End {
    COv4AcDoc* doc;
    AcApDocument* drawing;
    _OV3_DOCUMENT* core;
  };
  std::vector<const char16_t*> paths;
  int found = 1;
  std::vector<std::u16string> asked;
  std::vector<End> ended;
};

struct Seen {
  std::vector<std::u16string> folders, names;
  int refuse_at = 0;  // the call (from 1) that answers 0
};
int per_file(const WCHAR* folder, WIN32_FIND_DATAW* find, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->folders.push_back(folder);
  seen->names.push_back(find->cFileName);
  return int(seen->names.size()) == seen->refuse_at ? 0 : 1;
}

}  // namespace

TEST_F(SceneObjects, TheLibrarySearchHandsOnEachListedFileAndEndsAsTheToolkitAndTheCallbackSay) {
  open();
  auto* t = new ListingToolkit();
  start(t);
  // The list hands its files back newest first.
  const std::vector<const char16_t*> three = {u"D:\\x.mlib", u"\\\\server\\share\\plain", u"C:\\libs\\wood.v2.mlib"};
  struct Case {
    int found;
    std::vector<const char16_t*> paths;
    int refuse_at;
    int answer;
    size_t calls;
  } cases[] = {
      {-1, three, 0, -2, 3},  // every file taken: the core skips its own folders
      {1, three, 0, 1, 3},
      {1, {}, 0, 1, 0},   // nothing listed: no call
      {-1, {}, 0, -2, 0},
      {0, three, 0, 0, 0},  // the toolkit found nothing: the core searches alone
      {1, three, 2, 0, 2},  // the second file stops the search
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.found << " " << c.paths.size() << " " << c.refuse_at);
    t->found = c.found;
    t->paths = c.paths;
    t->asked.clear();
    Seen seen;
    seen.refuse_at = c.refuse_at;
    EXPECT_EQ(ov4ac::search_libraries(u"C:\\libs\\", u"*.mlib", per_file, &seen), c.answer);
    EXPECT_EQ(seen.names.size(), c.calls);
    ASSERT_EQ(t->asked.size(), 1u);
    EXPECT_EQ(t->asked[0], u"C:\\libs\\*.mlib");
  }
  // Each path is cut into its folder (drive and directory) and its name with the extension.
  t->found = 1;
  t->paths = three;
  Seen seen;
  ov4ac::search_libraries(u"C:\\libs\\", u"*.mlib", per_file, &seen);
  ASSERT_EQ(seen.names.size(), 3u);
  EXPECT_EQ(seen.folders, (std::vector<std::u16string>{u"C:\\libs\\", u"\\\\server\\share\\", u"D:\\"}));
  EXPECT_EQ(seen.names, (std::vector<std::u16string>{u"wood.v2.mlib", u"plain", u"x.mlib"}));
}

TEST_F(SceneObjects, ADrawingsDocumentGoesAtTheDrawingsEndAndNeverTakesTheRenderDocumentWithIt) {
  AcApDocument* a = open();
  AcApDocument* b = open();
  _OV3_DOCUMENT* core_a = get_document_from_list(key_of(a));
  _OV3_DOCUMENT* core_b = get_document_from_list(key_of(b));
  auto* first = new ListingToolkit();
  start(first);

  // The active drawing's document is bound and current; the other drawing's is made, not bound.
  COv4AcDoc* doc_b = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(doc_b, nullptr);
  EXPECT_EQ(doc_b->Data(), core_b);
  EXPECT_EQ(doc_b->OwnsData(), 0);
  COv4AcDoc* doc_a = toolkit->GetOvDoc(a);
  ASSERT_NE(doc_a, nullptr);
  EXPECT_NE(doc_a->Data(), core_a);
  EXPECT_EQ(toolkit->GetOvDoc(a), doc_a);
  EXPECT_EQ(toolkit->CurrentDocumentOfDrawing(), doc_b);

  // The toolkit's end deletes its current document; the render document it was bound to stays
  // whole with the drawing, and a new toolkit makes the drawing a new document over it.
  delete toolkit;
  toolkit = nullptr;
  ASSERT_EQ(get_document_from_list(key_of(b)), core_b);
  EXPECT_EQ(core_b->host_document, nullptr);
  auto* second = new ListingToolkit();
  start(second);
  COv4AcDoc* again = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Data(), core_b);

  // The drawing ends while its document is current: the toolkit hears of it with the whole document,
  // the document goes and is no longer current; the render host then closes the render document.
  ov4::remove_document(key_of(b));
  ASSERT_EQ(second->ended.size(), 1u);
  EXPECT_EQ(second->ended[0].doc, again);
  EXPECT_EQ(second->ended[0].drawing, b);
  EXPECT_EQ(second->ended[0].core, core_b);
  EXPECT_EQ(toolkit->CurrentDocumentOfDrawing(), nullptr);
  EXPECT_EQ(get_document_from_list(key_of(b)), nullptr);

  // The other drawing's unbound document goes with its drawing too, after the toolkit itself.
  delete toolkit;
  toolkit = nullptr;
  ov4::remove_document(key_of(a));
  EXPECT_EQ(get_document_from_list(key_of(a)), nullptr);
}

TEST_F(SceneObjects, ADerivedToolkitMakesEveryDrawingsDocumentAndAFailedOneIsTriedAgain) {
  struct Counting : COv4AcToolkit {
    int made = 0;
    bool fail = true;
    COv4AcDoc* AllocateNewDocument() override {
      ++made;
      return fail ? nullptr : COv4AcToolkit::AllocateNewDocument();
    }
  };
  AcApDocument* drawing = open();
  auto* t = new Counting();
  start(t);
  int flags = -1;
  EXPECT_EQ(t->CurrentAcadDoc(&flags), nullptr);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(get_document_from_list(key_of(drawing))->host_document, nullptr);
  t->fail = false;
  ASSERT_NE(t->CurrentAcadDoc(&flags), nullptr);
  EXPECT_EQ(t->made, 2);
  // A drawing the render host keeps nothing for has no document.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_EQ(t->GetOvDoc(curDoc()), nullptr);
  EXPECT_EQ(t->CurrentAcadDoc(&flags), nullptr);
  EXPECT_EQ(t->made, 2);
}

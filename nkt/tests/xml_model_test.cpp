// The XML tree: paths, property order and replacement, merging, moves and hashes.
#include "nkt/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the default property, which has no name to show, as "()", so one string shows both the
// order and the place of the default.
std::u16string names_of(const CNKT_XMLNode& node, bool sorted) {
  CNKT_XMLPropertyIterator it;
  node.PropertyIterator(it, sorted);
  std::u16string out;
  while (CNKT_XMLProperty* p = it.Next()) out += p->IsDefault() ? u"()" : p->Name().Wide();
  return out;
}

std::u16string child_tags(const CNKT_XMLNode& node) {
  CNKT_XMLChildIterator it;
  node.ChildIterator(it);
  std::u16string out;
  while (CNKT_XMLNode* c = it.Next()) out += c->Tag().Wide();
  return out;
}

// The property is a local that ends with this call, so the node has to keep a copy of its own.
void add(CNKT_XMLNode& node, const WCHAR* name, const CNKTVariant& value) {
  const CNKT_XMLProperty p(name, value);
  node.AddProperty(&p);
}

}  // namespace

TEST(XmlModel, NewRootHasTagXmlAndOnlyAnEmptyDefaultProperty) {
  CNKT_XMLRootNode root;
  EXPECT_EQ(std::u16string(root.Tag().Wide()), u"xml");
  // The default property counts too, so property counts in these tests are one higher than the
  // number of named ones.
  ASSERT_EQ(root.PropertyCount(), 1);
  ASSERT_NE(root.GetDefaultProperty(), nullptr);
  EXPECT_TRUE(root.GetDefaultProperty()->GetValue().AsString().IsEmpty());
  EXPECT_EQ(root.ChildCount(), 0);
}

TEST(XmlModel, PathsAreCreatedAndFoundIgnoringCase) {
  CNKT_XMLRootNode root;
  // The missing steps are created on the way, and the slash at the end adds no step.
  CNKT_XMLNode* b = root.GetNodeAtPath(u"a/b/", true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::u16string(b->Tag().Wide()), u"b");
  EXPECT_EQ(b->Parent()->Parent(), &root);
  // The create flag adds just what is missing: the path is found in spite of its other case, and
  // the root still has one child.
  EXPECT_EQ(root.GetNodeAtPath(u"A/B", true), b);
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.GetNodeAtPath(u"a/x/b", false), nullptr);
  EXPECT_EQ(root.GetNodeAtPath(u"a /b", false), nullptr);  // the blank belongs to the step
  // A path without steps means the node itself.
  EXPECT_EQ(root.GetNodeAtPath(u"", false), &root);
  EXPECT_EQ(root.GetNodeAtPath(u"/", false), &root);
  CNKT_XMLNode* c = root.GetNodeAtPath(u"a/c", true);
  // The path leaves the root out, except when the root itself is asked, which gives its tag.
  EXPECT_EQ(std::u16string(c->GetPath().Wide()), u"a/c");
  EXPECT_EQ(std::u16string(root.GetPath().Wide()), u"xml");
  EXPECT_EQ(c->Level(), 2);
  EXPECT_EQ(c->Root(), &root);
}

TEST(XmlModel, PropertiesAreNewestFirstSortedOnRequestAndReplacedIgnoringCase) {
  CNKT_XMLNode node(u"n");
  add(node, u"x", CNKTVariant(1));
  add(node, u"y", CNKTVariant(2));
  add(node, u"z", CNKTVariant(3));
  // The default property exists before the others are added, so it comes last in newest-first
  // order. Sorting by name puts it first.
  EXPECT_EQ(names_of(node, false), u"zyx()");
  EXPECT_EQ(names_of(node, true), u"()xyz");
  EXPECT_EQ(names_of(node, false), u"zyx()");  // sorting worked on copies

  // Blanks around the name are cut and its case is ignored, so this replaces "x" and the count
  // stays at 4. The new spelling "X" is kept.
  add(node, u" X ", CNKTVariant(9));
  EXPECT_EQ(node.PropertyCount(), 4);
  EXPECT_EQ(node.GetNamedProperty(u"x")->GetValue().AsInteger(), 9);
  EXPECT_EQ(std::u16string(node.GetNamedProperty(u"x")->Name().Wide()), u"X");

  // AddPropertyCopy keeps duplicates; the newest is found first.
  const CNKT_XMLProperty dup(u"y", CNKTVariant(5));
  node.AddPropertyCopy(&dup);
  EXPECT_EQ(node.PropertyCount(), 5);
  EXPECT_EQ(node.GetNamedProperty(u"Y")->GetValue().AsInteger(), 5);
  // One call removes one property, the newest match: 5 goes, and the older duplicate with 2 comes
  // to light.
  EXPECT_TRUE(node.RemoveProperty(u"Y"));
  EXPECT_EQ(node.GetNamedProperty(u"y")->GetValue().AsInteger(), 2);
  // The flag takes the default property away as well, hence 0 and not 1.
  node.RemoveAllProperties(true);
  EXPECT_EQ(node.PropertyCount(), 0);
}

TEST(XmlModel, CopyReversesPropertiesAndDeepCopiesChildren) {
  CNKT_XMLNode source(u"s");
  add(source, u"a", CNKTVariant(1));
  add(source, u"b", CNKTVariant(2));
  source.GetNodeAtPath(u"k/l", true);
  source.GetNodeAtPath(u"m", true);
  CNKT_XMLNode copy(source);
  EXPECT_EQ(names_of(source, false), u"ba()");
  // The copy adds the properties in the order it meets them, newest first, and each new one goes
  // to the front, so the order turns round. Children keep their order.
  EXPECT_EQ(names_of(copy, false), u"()ab");
  EXPECT_EQ(child_tags(copy), u"km");
  EXPECT_NE(copy.GetNodeAtPath(u"k/l", false), source.GetNodeAtPath(u"k/l", false));
  EXPECT_NE(copy.GetNodeAtPath(u"k/l", false), nullptr);
}

TEST(XmlModel, MergeJoinsSameTaggedChildrenAndRefusesOtherTags) {
  CNKT_XMLNode mine(u"a"), theirs(u"a"), other(u"q");
  add(*mine.GetNodeAtPath(u"b", true), u"w", CNKTVariant(1));
  add(*theirs.GetNodeAtPath(u"b", true), u"v", CNKTVariant(2));
  theirs.GetNodeAtPath(u"c", true);
  // The refusal must come before any change, so the children are checked again afterwards.
  EXPECT_FALSE(mine.Merge(other));
  EXPECT_EQ(child_tags(mine), u"b");
  EXPECT_TRUE(mine.Merge(theirs));
  // The two "b" nodes become one that holds the properties of both, and "c", which has no partner
  // here, is added at the end.
  EXPECT_EQ(child_tags(mine), u"bc");
  CNKT_XMLNode* b = mine.GetChild(u"B");
  EXPECT_NE(b->GetNamedProperty(u"v"), nullptr);
  EXPECT_NE(b->GetNamedProperty(u"w"), nullptr);

  // Without children of its own, a node takes every child, same-tagged ones too.
  CNKT_XMLNode empty(u"a"), twins(u"a");
  twins.AddChild(new CNKT_XMLNode(u"t"));
  twins.AddChild(new CNKT_XMLNode(u"t"));
  EXPECT_TRUE(empty.Merge(twins));
  EXPECT_EQ(child_tags(empty), u"tt");
}

TEST(XmlModel, MovesDetachesAndRemovalsKeepFirstAndLastChildRight) {
  CNKT_XMLNode parent(u"p");
  CNKT_XMLNode* a = parent.AddChild(new CNKT_XMLNode(u"a"));
  CNKT_XMLNode* b = parent.AddChild(new CNKT_XMLNode(u"b"));
  CNKT_XMLNode* c = parent.AddChild(new CNKT_XMLNode(u"c"));
  // Moving the last child to the front changes both ends of the list, so the first and last links
  // are checked along with the order.
  c->MoveBefore(a);
  EXPECT_EQ(child_tags(parent), u"cab");
  EXPECT_EQ(parent.FirstChild(), c);
  EXPECT_EQ(parent.LastChild(), b);
  c->MoveAfter(b);
  EXPECT_EQ(child_tags(parent), u"abc");
  EXPECT_EQ(parent.LastChild(), c);
  EXPECT_EQ(b->PreviousSibling(), a);
  EXPECT_EQ(a->PreviousSibling(), nullptr);

  CNKT_XMLNode stranger(u"s");
  // A node that is not a child gives null, and the list stays as it is.
  EXPECT_EQ(parent.DetachChild(&stranger), nullptr);
  CNKT_XMLNode* detached = parent.DetachChild(c);
  EXPECT_EQ(detached, c);
  EXPECT_EQ(parent.LastChild(), b);
  EXPECT_EQ(c->Parent(), nullptr);
  // Once detached, the node no longer belongs to the parent, so the caller has to delete it.
  delete detached;
  EXPECT_TRUE(parent.RemoveChild(a));
  EXPECT_EQ(parent.FirstChild(), b);
  EXPECT_EQ(parent.ChildCount(), 1);
}

TEST(XmlModel, ForEachDescendantVisitsPreOrderAndStopsOnFalse) {
  CNKT_XMLRootNode root;
  root.GetNodeAtPath(u"a/b", true);
  root.GetNodeAtPath(u"a/c", true);
  root.GetNodeAtPath(u"d", true);
  // Tags have one letter here, so the length of the text equals the number of nodes visited. A
  // limit of 100 is out of reach for four nodes, while 2 ends the walk at "b".
  struct Visit {
    std::u16string tags;
    int stopAfter;
  } visit{u"", 100};
  // Returns true to go on. It captures nothing and receives its state through the data pointer.
  auto collect = [](CNKT_XMLNode* node, void* data) {
    auto* v = static_cast<Visit*>(data);
    v->tags += node->Tag().Wide();
    return int(v->tags.size()) < v->stopAfter;
  };
  // The root itself is not visited, as its tag "xml" is missing from the result. The return value
  // tells whether the walk reached its end.
  EXPECT_TRUE(root.ForEachDescendant(collect, &visit));
  EXPECT_EQ(visit.tags, u"abcd");
  visit = {u"", 2};
  EXPECT_FALSE(root.ForEachDescendant(collect, &visit));
  EXPECT_EQ(visit.tags, u"ab");
}

// The empty name counts as valid. A digit or a dash may follow the first character but not be it,
// and blanks and colons are refused anywhere.
TEST(XmlModel, IsValidTagNameTable) {
  const struct {
    const WCHAR* name;
    bool valid;
  } cases[] = {{u"_a-1", true}, {u"Abc", true}, {u"", true}, {u"1a", false}, {u"a b", false}, {u"-a", false}, {u"a:b", false}};
  for (const auto& c : cases) EXPECT_EQ(CNKT_XMLNode::IsValidTagName(c.name), c.valid) << std::string(CNKTString(c.name).Ansi());
}

TEST(XmlModel, HashesIgnoreOrderButNotContent) {
  // Builds the same content in either order: "p" gets the given value and "q" gets 7 in both,
  // since the index that receives the value is turned round with the names. The caller deletes the
  // node.
  auto build = [](bool reversed, int value) {
    auto* node = new CNKT_XMLNode(u"n");
    const WCHAR* names[] = {u"p", u"q"};
    for (int i = 0; i < 2; ++i) add(*node, names[reversed ? 1 - i : i], CNKTVariant(i == (reversed ? 1 : 0) ? value : 7));
    const WCHAR* kids[] = {u"k1", u"k2"};
    for (int i = 0; i < 2; ++i) node->AddChild(new CNKT_XMLNode(kids[reversed ? 1 - i : i]));
    return node;
  };
  CNKT_XMLNode* a = build(false, 1);
  CNKT_XMLNode* b = build(true, 1);
  CNKT_XMLNode* c = build(false, 2);
  EXPECT_EQ(a->Hash(), b->Hash());
  EXPECT_NE(a->Hash(), c->Hash());
  EXPECT_EQ(a->HashText(), b->HashText());
  EXPECT_NE(a->HashText(), c->HashText());
  delete a;
  delete b;
  delete c;
}

TEST(XmlModel, NormalisedTextSortsLowerCasedLinesAndDropsAnUnendedPiece) {
  // The text is cut after each '>', which gives "<B x>", the blanks with "<a/>", and "tail", which
  // has no '>' and is dropped. Blanks turn into a dot, one for the newline and tab together, and
  // '.' sorts before '<', so the second piece comes first.
  const CNKTString normal = NKTNormalizeXmlForHash(CNKTString(u"<B x>\n\t<a/>\ntail"));
  EXPECT_EQ(std::u16string(normal.Wide()), u".<a/><b.x>");
}

TEST(XmlModel, QuickSortOrdersBothWays) {
  std::vector<int> values{5, -3, 9, 0, 9, 2, -7, 1};
  // The last argument chooses ascending order. The second call gets input that is already sorted
  // the other way, and the two nines must both survive.
  NKTQuickSort(values.data(), int(values.size()), true);
  EXPECT_EQ(values, (std::vector<int>{-7, -3, 0, 1, 2, 5, 9, 9}));
  NKTQuickSort(values.data(), int(values.size()), false);
  EXPECT_EQ(values, (std::vector<int>{9, 9, 5, 2, 1, 0, -3, -7}));
}

// Adding a node's own property (or another node's in a merge of a node with itself) replaces it by
// a copy of itself: the value survives, and nothing is read after it was freed.
TEST(XmlModel, AddingANodesOwnPropertyKeepsItsValue) {
  CNKT_XMLNode node(u"n");
  const CNKT_XMLProperty size(u"size", CNKTVariant(u"a longer text than any small buffer"));
  node.AddPropertyCopy(&size);
  const int count = node.PropertyCount();
  CNKT_XMLProperty* own = node.GetNamedProperty(u"size");
  ASSERT_NE(own, nullptr);
  // The argument points into the node's own list, and the property it replaces is that same one.
  // The value must be copied before the old property goes, and the old pointer must not be used
  // after this call.
  CNKT_XMLProperty* added = node.AddProperty(own);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(node.PropertyCount(), count);
  EXPECT_EQ(std::u16string(node.GetNamedProperty(u"size")->GetValue().AsString().Wide()),
            u"a longer text than any small buffer");
  // Here the node being read is also the one being changed, so the walk over its properties must
  // survive their replacement.
  EXPECT_TRUE(node.Merge(node));
  EXPECT_EQ(node.PropertyCount(), count);
}

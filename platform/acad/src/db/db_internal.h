#pragma once
// The database's inner records: DXF groups, object data, the handle table and the name table.
#include "dbmain.h"
#include "compact_storage.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ovacad {

// What a DXF group code carries.
enum class GKind : uint8_t { Str, Real, Point, Int16, Int32, Int64, Bool, Bin, Handle };
GKind group_kind(int code);
// What a group carries in a record of the given DXF type: the meaning of a few codes depends on it.
GKind group_kind(std::string_view dxfType, int code);
// True for the code that holds a record's own handle (105 in a DIMSTYLE, 5 elsewhere).
bool is_own_handle_code(std::string_view dxfType, int code);

// One DXF group in 32 bytes: the code, what it carries, and its value in a 24-byte slot. Reals,
// integers, handles and points sit in the slot; text and binary chunks of up to 24 bytes too, longer
// ones in a block of their own that the slot points to. A drawing holds millions of groups, so the
// value is one of a kind, not a field for each kind side by side.
//
// The value is read by the kind's accessor (s, r, p, i, h, bin); a value of another kind than the
// group's reads as empty or 0. The setters store a value without changing the code or the kind.
class Group {
 public:
  int16_t code = 0;
  GKind kind = GKind::Str;
  uint8_t dim = 3;  // points filed with only x and y (2) keep that form

  Group() { m_v.p[0] = m_v.p[1] = m_v.p[2] = 0; }
  Group(const Group& o) : code(o.code), kind(o.kind), dim(o.dim) { copyValue(o); }
  Group(Group&& o) noexcept : code(o.code), kind(o.kind), dim(o.dim), m_size(o.m_size), m_v(o.m_v) { o.m_size = 0; }
  Group& operator=(const Group& o) {
    if (this != &o) {
      release();
      code = o.code, kind = o.kind, dim = o.dim;
      copyValue(o);
    }
    return *this;
  }
  Group& operator=(Group&& o) noexcept {
    if (this != &o) {
      release();
      code = o.code, kind = o.kind, dim = o.dim;
      m_size = o.m_size, m_v = o.m_v;
      o.m_size = 0;
    }
    return *this;
  }
  ~Group() { release(); }

  static Group str(int code, std::string_view v);
  static Group real(int code, double v);
  static Group point(int code, double x, double y, double z, int dim = 3);
  static Group integer(int code, int64_t v);
  static Group handle(int code, uint64_t v);
  static Group binary(int code, const void* data, size_t size);
  bool operator==(const Group& o) const;

  std::string_view s() const { return kind == GKind::Str ? bytes() : std::string_view(); }
  double r() const { return kind == GKind::Real && !m_size ? m_v.r : 0.0; }
  const double* p() const { return kind == GKind::Point && !m_size ? m_v.p : kZeroPoint; }
  int64_t i() const { return holdsInteger() && !m_size ? m_v.i : 0; }
  uint64_t h() const { return kind == GKind::Handle && !m_size ? m_v.h : 0; }
  std::span<const uint8_t> bin() const {
    const std::string_view b = kind == GKind::Bin ? bytes() : std::string_view();
    return {reinterpret_cast<const uint8_t*>(b.data()), b.size()};
  }

  void setText(std::string_view v) { setBytes(v.data(), v.size()); }
  void setBinary(const void* data, size_t size) { setBytes(data, size); }
  void setReal(double v) { release(), m_v.r = v; }
  void setInt(int64_t v) { release(), m_v.i = v; }
  void setHandle(uint64_t v) { release(), m_v.h = v; }
  void setPoint(double x, double y, double z) { release(), m_v.p[0] = x, m_v.p[1] = y, m_v.p[2] = z; }

 private:
  static constexpr uint32_t kInline = 24;
  static const double kZeroPoint[3];
  bool holdsInteger() const {
    return kind == GKind::Int16 || kind == GKind::Int32 || kind == GKind::Int64 || kind == GKind::Bool;
  }
  std::string_view bytes() const {
    return {m_size > kInline ? m_v.heap : m_v.small, m_size};
  }
  void setBytes(const void* data, size_t size);
  void copyValue(const Group& o);
  void release() {
    if (m_size > kInline) delete[] m_v.heap;
    m_size = 0;
  }

  uint32_t m_size = 0;  // bytes of text or binary value; 0 while the slot holds a number
  union Value {
    double r;
    int64_t i;
    uint64_t h;
    double p[3];
    char small[kInline];
    char* heap;
  } m_v;
};
static_assert(sizeof(Group) == 32, "a group is its code, kind and a 24-byte value");
using Groups = std::vector<Group>;
const Group* find_group(const Groups& g, int code);
Group* find_group(Groups& g, int code);
std::string group_string(const Groups& g, int code, const char* dflt = "");
double group_real(const Groups& g, int code, double dflt = 0);
int64_t group_int(const Groups& g, int code, int64_t dflt = 0);
AcGePoint3d group_point(const Groups& g, int code, AcGePoint3d dflt = AcGePoint3d());
// Replaces the first group of the code or, when there is none, inserts it after the last group
// of the given subclass marker section (or at the end).
void set_group(Groups& g, Group v);
// A spline's groups made whole: the control points and knots of one given by fit points are
// computed. False when the groups do not make a spline.
bool complete_spline(Groups& g);

struct XApp {
  std::string name;
  Groups groups;
};

struct ClassRec {
  std::u16string cppName, dxfName, appName;
  int32_t proxyFlags = 0;
  bool isEntity = false;
  bool operator==(const ClassRec& o) const {
    return cppName == o.cppName && dxfName == o.dxfName && appName == o.appName && proxyFlags == o.proxyFlags &&
           isEntity == o.isEntity;
  }
};

struct Stub {
  uint64_t handle = 0;
  AcDbObject* obj = nullptr;
  AcDbDatabase* db = nullptr;
  int32_t serial = 0;  // place in the process's entity-name table
  // A drawing has one for each object: they come from a pool.
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

// The stubs of a drawing by handle: an open-addressed table of stubs, each found by the handle it
// holds (a node of a hashed map for each of a big drawing's objects costs three times as much, a
// handle beside each stub twice as much). Reads like the map it stands for: find answers the stub
// or null, and index[h] = stub files a stub whose handle is h (a stub changes its handle only
// while it is out of the index).
class HandleIndex {
 public:
  Stub* find(uint64_t h) const;
  size_t count(uint64_t h) const { return find(h) ? 1 : 0; }
  size_t size() const { return m_size; }
  void erase(uint64_t h);
  void clear() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_size = 0;
  }
  struct Filing {
    HandleIndex& index;
    uint64_t h;
    Filing& operator=(Stub* s) {
      index.put(h, s);
      return *this;
    }
  };
  Filing operator[](uint64_t h) { return Filing{*this, h}; }
  void put(uint64_t h, Stub* s);  // files or replaces; a null stub erases

 private:
  size_t slotOf(uint64_t h) const;
  std::vector<Stub*> m_slots;  // empty slots are null; size a power of two
  size_t m_size = 0;
};

struct DictEntry {
  std::string key;  // UTF-8, as given
  Stub* stub = nullptr;
  int16_t code = 350;
};

// A large dictionary's entries by case-folded key: the places in its entry list, in order (a key
// can stand twice while one of its objects is erased). Entries appended after the index was made
// are taken in at the next lookup; code that removes or replaces entries drops the index.
struct DictIndex {
  size_t indexed = 0;
  std::unordered_map<std::string, std::vector<uint32_t>> places;
};

struct ProxyInfo {
  ClassRec cls;
  std::vector<uint8_t> dwgRest;  // drawing-file items after the base data
  Groups dxfRest;                // DXF groups after the base data
};

// An object's data, one for each object of a drawing: the lists most objects leave empty cost a
// pointer each until they are used, and the records come from a pool.
struct ObjData {
  // What few objects have: an extension dictionary, a proxy's class and data, the links of block
  // records and of entities with sub-entities, a dictionary's counter of anonymous names. Read
  // through rare() (all empty for an object without them), set through setRare().
  struct Rare {
    uint64_t xdict = 0;
    std::unique_ptr<ProxyInfo> proxy;
    Stub* blockBegin = nullptr;  // block records
    Stub* blockEnd = nullptr;
    Stub* seqend = nullptr;  // entities with sub-entities
    Stub* parent = nullptr;  // a vertex, attribute or end marker: its entity
    int anonCounter = 0;     // dictionaries: last "*A<n>"
    std::unique_ptr<DictIndex> dictIndex;
  };

  Stub* stub = nullptr;
  uint64_t owner = 0;
  SparseText dxfName;  // what the object files as ("LINE", "DICTIONARY", a custom class's name)
  Groups data;
  SparseVector<XApp> xdata;
  SparseVector<uint64_t> reactors;
  // Containers: table records, block entities, an entity's vertices or attributes.
  SparseVector<Stub*> children;
  SparseVector<DictEntry> entries;  // dictionaries
  int readers = 0;
  int filing = 0;        // being filed by the database, which opens nothing to do so
  bool builtin = false;  // data is wholly the groups above
  bool erased = false;
  bool writer = false;
  bool changed = false;  // opened for write since it was last closed

  const Rare& rare() const {
    // Never destroyed: objects are still read by other objects' destructors at exit.
    static const Rare* const none = new Rare;
    return m_rare ? *m_rare : *none;
  }
  Rare& setRare() {
    if (!m_rare) m_rare = std::make_unique<Rare>();
    return *m_rare;
  }
  // After entries were removed or the list replaced: lookups build the index again.
  void entriesReplaced() {
    if (m_rare) m_rare->dictIndex.reset();
  }

  static void* operator new(size_t size);
  static void operator delete(void* p);

 private:
  std::unique_ptr<Rare> m_rare;
};

struct HeaderVar {
  std::string name;  // "$ACADVER"
  Groups groups;
};

// The drawing's header variables in file order, found by name without regard to case through an
// index of their case-folded names (a drawing asks for its current settings for every entity it
// draws). A name given twice keeps both in the list; the first is the one found.
class HeaderVars {
 public:
  void push_back(HeaderVar v);
  const HeaderVar* find(std::string_view name) const;
  HeaderVar* find(std::string_view name);
  std::vector<HeaderVar>::const_iterator begin() const { return m_vars.begin(); }
  std::vector<HeaderVar>::const_iterator end() const { return m_vars.end(); }
  size_t size() const { return m_vars.size(); }
  bool empty() const { return m_vars.empty(); }

 private:
  std::vector<HeaderVar> m_vars;
  std::unordered_map<std::string, size_t> m_index;  // folded name to the place of its first variable
};

// The name of each symbol table as DXF files it, in file order.
// Blocks nest at most this deep when drawn or measured, whatever graphics system asks: a file may
// nest them deeper than any stack holds. Graphics systems that tell of what they pass over keep a
// lower limit of their own.
constexpr size_t kMaxDrawnBlockNesting = 256;

enum TableIndex { kVport, kLtype, kLayer, kStyle, kView, kUcs, kAppid, kDimstyle, kBlockRecord, kTableCount };
extern const char* const kTableNames[kTableCount];
int table_index(std::string_view dxfTableName);  // -1 when unknown

// The drawing's undo history: a group for each command run on it (the outermost one, nested and
// transparent commands belong to it), holding what the command's changes undo by: the objects it
// made, the objects it erased or brought back, and each object it changed as it was before the
// group's first change of it (filed, as a drawing file keeps it). Changes made while no command runs
// and while a group is being undone are not kept.
class UndoLog {
 public:
  void begin(std::u16string command);
  void end();
  bool recording() const { return m_open && !m_undoing && m_limit != 0; }
  void created(Stub* s);
  // Before an object opened for a change is changed.
  void modifying(Stub* s);
  void erased(Stub* s, bool erasing);
  // Undoes the newest groups, newest first, at most count of them: the commands undone, newest first.
  std::vector<std::u16string> undo(int count);
  // The number of groups kept: -1 all, 0 none (the history goes and nothing is kept), 1 the newest.
  void setLimit(int limit);
  int limit() const { return m_limit; }
  size_t size() const { return m_groups.size(); }
  void clear() { m_groups.clear(), m_open = false; }

 private:
  struct Step {
    enum Kind : uint8_t { Created, Erased, Modified } kind;
    Stub* stub;
    bool erasing = false;
    // Modified: a built-in object's own data, or a custom object's filed items.
    bool filed = false;
    std::string items;
    Groups data;
    SparseVector<XApp> xdata;
    SparseVector<uint64_t> reactors;
    uint64_t xdict = 0;
  };
  struct Group {
    std::u16string command;
    std::vector<Step> steps;
    std::vector<const Stub*> touched;  // made or changed in this group: a change needs no copy
  };
  void trim();
  std::vector<Group> m_groups;
  bool m_open = false;
  bool m_undoing = false;
  int m_limit = -1;
};

class DbImpl {
 public:
  explicit DbImpl(AcDbDatabase* self);
  ~DbImpl();
  AcDbDatabase* self;
  int32_t serial = 0;
  std::vector<std::unique_ptr<Stub>> stubs;  // creation order
  HandleIndex byHandle;
  uint64_t handseed = 1;
  HeaderVars header;
  std::vector<ClassRec> classes;
  Stub* tables[kTableCount] = {};
  // Where acdbTblNext goes on in each table (acdbTblSearch with its next flag sets it too).
  size_t tableCursors[kTableCount] = {};
  Stub* nod = nullptr;
  std::u16string lastError;
  // What reading the drawing's file let pass (a pointer holding no handle), each naming its line;
  // the command line shows them when the drawing opens.
  std::vector<std::u16string> readWarnings;
  std::u16string fileName;

  // Block definition being made by acdbEntMake ("BLOCK" ... "ENDBLK").
  bool makingBlock = false;
  Groups pendingBlock;
  std::vector<AcDbEntity*> pendingEntities;
  void* pendingXdata = nullptr;  // resbuf chain given with the BLOCK list
  Stub* lastMade = nullptr;
  // Entities whose graphics changed since the document's last graphics flush, and the number
  // of entities the flushes redrew.
  std::vector<Stub*> graphicsPending;
  int graphicsRedrawn = 0;
  std::vector<AcDbDatabaseReactor*> reactors;
  UndoLog undo;
  // The extents in the header: as the drawing's file gave them, current, or stale once anything
  // the reactors hear of changed (made again when next asked for: ensure_extents).
  enum class Extents : uint8_t { FromFile, Current, Stale };
  Extents extents = Extents::FromFile;
  // Tells the reactors (a copy of the list: a reactor may remove itself). Anything but a changed
  // setting may change what the drawing shows.
  template <class F>
  void notify(F f, bool drawn = true) {
    if (drawn) extents = Extents::Stale;
    for (AcDbDatabaseReactor* r : std::vector<AcDbDatabaseReactor*>(reactors)) f(r);
  }

  Stub* add(AcDbObject* obj, uint64_t handle = 0);  // 0: next handle
  Stub* lookup(uint64_t h) const {
    return byHandle.find(h);
  }
  AcDbObject* object(uint64_t h) const {
    Stub* s = lookup(h);
    return s ? s->obj : nullptr;
  }
  // A table's live record of that name (without regard to case), the first in table order for a
  // name given twice; found through the table's name index, never by walking the table.
  Stub* blockRecord(std::u16string_view name) const;
  Stub* tableRecord(int table, std::u16string_view name) const;
  Stub* tableRecord(int table, std::string_view utf8Name) const;  // the same, for a name in UTF-8
  // The index of the table whose object the stub holds; -1 when it is none of this drawing's.
  int tableIndexOf(const Stub* table) const;
  Stub* modelSpace() const;
  Stub* paperSpace() const;
  const HeaderVar* headerVar(std::string_view name) const;
  void setHeaderVar(std::string_view name, Groups groups);
  // Builds the standard tables, records and dictionaries that are missing.
  void completeStructure();
  // Creates a symbol-table record object of the right class for the table.
  AcDbSymbolTableRecord* newRecord(int table, std::string_view name);
  // The layer of that name, made (colour 7, Continuous) when the drawing lacks it.
  Stub* ensureLayer(const std::string& name);
  // Makes the block record's BLOCK and ENDBLK entities when it has none.
  void ensureBlockEnds(Stub* blockRecord);
  void error(const std::u16string& message) { lastError = message; }
  // Checks what a file may have got wrong about the structure: records of the right kind in each
  // table, entities in blocks, a block's BLOCK and ENDBLK. Empty when sound; at, when given, is
  // set to the object at fault.
  std::string structureFault(const Stub** at = nullptr) const;

 private:
  // Each table's live records by case-folded name. A drawing asks for blocks and layers by name for
  // every insert and entity it reads or draws, and files with many thousands of blocks exist, so a
  // walk of the table for each would make reading and drawing them quadratic. Records appended to
  // the table are filed as they come; whatever may rename, erase, restore or replace a record says
  // so through note_record_names_changed, and the index is built again at its next use.
  struct RecordNames {
    const Stub* table = nullptr;
    size_t filed = 0;  // the table's records looked at so far, in table order
    uint64_t epoch = 0;
    std::unordered_map<std::string, Stub*> byName;
  };
  Stub* recordByFoldedName(int table, const std::string& folded) const;
  mutable RecordNames m_recordNames[kTableCount];
  mutable std::mutex m_recordNamesLock;
};

// Called wherever a symbol-table record may change its name, be erased or restored, or be
// replaced by another object, and wherever a drawing's tables are replaced: every table's name
// index is built again when it is next used. Records appended to a table need no call.
void note_record_names_changed();
// Makes the header's extents ($EXTMIN, $EXTMAX) current: a file's own are kept until the drawing
// changes; absent, "no extents" (1e20 and -1e20) or stale, they are made from model space (or
// always, with remake). A drawing that shows nothing has the "no extents" values.
void ensure_extents(DbImpl* db, bool remake = false);
// Draws the attributes an insert carries (those not hidden) through the draw context.
void draw_insert_attributes(const AcDbBlockReference* ref, AcGiWorldDraw* wd);
// Whether a change to the object may change what the drawing shows (and so its extents): an
// entity, a layer or a block does; a dictionary, a view or a registered application does not.
bool shows_in_drawing(const AcDbObject* obj);
// Gives the drawing the extents its file would carry: kept until anything in the drawing changes.
void set_file_extents(DbImpl* db, const AcGePoint3d& lo, const AcGePoint3d& hi);

// Copies the entities of another drawing's block record into a new block of this drawing (the
// blocks they insert come along); false when the copy fails.
bool copy_block(DbImpl* to, AcDbDatabase* from, Stub* fromRecord, const std::string& name, int depth);

// Creates an object for a DXF type name (entity when inEntities and the type is unknown).
AcDbObject* create_for_dxf(std::string_view dxfName, const Groups& data, bool entity);
// While one lives on a thread, the database's own classes are made without the groups they start
// with: a reader that files an object's data in at once would only throw them away (for each of a
// big drawing's objects).
struct MadeToBeFiledIn {
  MadeToBeFiledIn();
  ~MadeToBeFiledIn();
  MadeToBeFiledIn(const MadeToBeFiledIn&) = delete;
  MadeToBeFiledIn& operator=(const MadeToBeFiledIn&) = delete;
  static bool now();

 private:
  bool m_was;
};
// True when an INSERT's groups make it an array (its subclass marker, or more than one row or
// column).
bool is_multi_insert(const Groups& data);
// The filed class name (the DXF type) of an object.
std::string dxf_name_of(const AcDbObject* obj);
// The type entity lists and selection filters show: a proxy is "ACAD_PROXY_ENTITY" or
// "ACAD_PROXY_OBJECT" there, while files keep its class's own name.
std::string list_type_of(const AcDbObject* obj);
// True when the class is one of the database's own (its data is its groups).
bool is_builtin_class(const AcRxClass* cls);
ClassRec class_record(const AcDbObject* obj);

// Process-wide entity-name table.
int32_t name_register(Stub* s);
void name_unregister(int32_t serial);
Stub* name_lookup(int64_t serial);
int32_t database_serial_register(AcDbDatabase* db);
AcDbDatabase* database_by_serial(int64_t serial);
void database_serial_unregister(int32_t serial);

// Loading and saving (the database is replaced only when the whole file was read).
Acad::ErrorStatus read_dxf(std::string_view bytes, AcDbDatabase* into, std::u16string& message);
std::string write_dxf(AcDbDatabase* db);
Acad::ErrorStatus read_dwg(const std::string& bytes, AcDbDatabase* into, std::u16string& message);
std::string write_dwg(AcDbDatabase* db);
// Moves everything a freshly read database holds into the target (whose old content goes).
void adopt_database(AcDbDatabase* target, AcDbDatabase* source);
// Erases the anonymous ("*U") blocks that no block reference of the drawing names, as saving a
// drawing does; blocks only a purged block referred to go too. The number purged.
int purge_unreferenced_anonymous_blocks(DbImpl* db);
// The editor's keyword input: an anonymous block ended by acdbEntMake leaves its new name there,
// for acedGetInput. Set by the editor library when it loads; null without one.
extern void (*g_block_name_sink)(const std::u16string& name);

// The angles the database keeps in radians, as entity and table lists carry them, and files keep in
// degrees: an insert's rotation (50), a view's twist (50) and a viewport's twist (51). Only the
// readers and writers of files convert. The code of the type's angle, 0 for none.
int file_angle_code(std::string_view dxfType);
void angles_from_file(std::string_view dxfType, Groups& g);
void angles_to_file(std::string_view dxfType, Groups& g);

// Filers over groups (DXF) and over typed items (drawing file).
class GroupDxfFiler;
Acad::ErrorStatus dxf_out_object(const AcDbObject* obj, Groups& out);
Acad::ErrorStatus dxf_in_object(AcDbObject* obj, const Groups& in, std::u16string& message);
// The filer type is what the object's own filing sees (the file's, a copy's or the undo's).
Acad::ErrorStatus dwg_out_object(const AcDbObject* obj, std::string& out, AcDb::FilerType type = AcDb::kFileFiler);
Acad::ErrorStatus dwg_in_object(AcDbObject* obj, const std::string& in, AcDbDatabase* db, std::u16string& message,
                                AcDb::FilerType type = AcDb::kFileFiler);

// Text.
std::u16string u16(std::string_view utf8);
std::string u8(std::u16string_view s);
std::string u8(const ACHAR* s);
bool iequal(std::u16string_view a, std::u16string_view b);
bool iequal8(std::string_view a, std::string_view b);
// UTF-8 against UTF-16 text, as iequal compares them; names of plain ASCII are compared in place.
bool iequal_utf8(std::string_view a, std::u16string_view b);
// A UTF-8 name folded to upper case as iequal8 compares: two names are equal without regard to
// case exactly when their folded forms are the same bytes.
std::string fold_name(std::string_view utf8);
std::string hex_handle(uint64_t h);
bool parse_hex_handle(std::string_view s, uint64_t& h);

// Extended data limits.
constexpr size_t kMaxXdataBytes = 16383;
constexpr size_t kMaxXdataChunk = 127;
size_t xdata_size(const std::vector<XApp>& apps);

uint32_t crc32(const void* data, size_t size, uint32_t crc = 0);
// Upper bound on any size read from a file before it sizes an allocation.
constexpr uint64_t kMaxFileItem = uint64_t(1) << 30;
// Handles of a drawing stay below this.
constexpr uint64_t kMaxHandle = uint64_t(1) << 62;

}  // namespace ovacad

namespace ovacad {
// Puts groups given without subclass markers (entity lists made by a program) into the sections
// the type files them in, with the markers; a list that has markers already is kept as it is.
Groups normalize_groups(std::string_view dxfType, Groups in);
}  // namespace ovacad

struct resbuf;

namespace ovacad {
// The value of a result of type t from a list of arguments into rb: strings (RTSTR), reals and
// angles, short and long integers, 2D and 3D points, entity and selection-set names. False, with
// nothing taken, for any other type.
bool take_result_value(int t, resbuf* rb, va_list* ap);
}  // namespace ovacad

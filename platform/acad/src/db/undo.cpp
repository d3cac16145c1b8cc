// The drawing's undo history: what each command changed, kept so that UNDO and U can put it back.
#include "db_internal.h"

#include <algorithm>

namespace ovacad {

namespace {

// Containers change by what is added to them or erased from them, which the history keeps as the
// objects' own steps; a copy of their lists would lose the erased members that a later undo brings
// back.
bool is_container(const AcDbObject* o) {
  return AcDbSymbolTable::cast(o) || AcDbBlockTableRecord::cast(o) || AcDbDictionary::cast(o);
}

}  // namespace

void UndoLog::begin(std::u16string command) {
  if (m_open || m_undoing || m_limit == 0) return;
  m_groups.push_back(Group{std::move(command), {}, {}});
  m_open = true;
  trim();
}

void UndoLog::end() { m_open = false; }

void UndoLog::trim() {
  if (m_limit < 0) return;
  while (m_groups.size() > size_t(m_limit)) m_groups.erase(m_groups.begin());
}

void UndoLog::setLimit(int limit) {
  m_limit = limit < 0 ? -1 : limit;
  if (m_limit == 0) clear();
  trim();
}

void UndoLog::created(Stub* s) {
  if (!recording() || !s) return;
  Group& g = m_groups.back();
  g.steps.push_back(Step{Step::Created, s});
  g.touched.push_back(s);
}

void UndoLog::modifying(Stub* s) {
  if (!recording() || !s || !s->obj || is_container(s->obj)) return;
  Group& g = m_groups.back();
  if (std::find(g.touched.begin(), g.touched.end(), s) != g.touched.end()) return;
  g.touched.push_back(s);
  Step step{Step::Modified, s};
  const ObjData* d = s->obj->impl();
  if (d->builtin) {
    step.data = d->data;
    step.xdata = d->xdata;
    step.reactors = d->reactors;
    step.xdict = d->rare().xdict;
  } else {
    step.filed = true;
    if (dwg_out_object(s->obj, step.items, AcDb::kUndoFiler) != Acad::eOk) return;  // nothing to put it back from
  }
  g.steps.push_back(std::move(step));
}

void UndoLog::erased(Stub* s, bool erasing) {
  if (!recording() || !s) return;
  Step step{Step::Erased, s};
  step.erasing = erasing;
  // A custom object is read back through the undo filer before its erasing is undone, so that
  // it knows the undo is putting it back (as the platform opens it for undo).
  if (s->obj && !s->obj->impl()->builtin)
    step.filed = dwg_out_object(s->obj, step.items, AcDb::kUndoFiler) == Acad::eOk;
  m_groups.back().steps.push_back(std::move(step));
}

std::vector<std::u16string> UndoLog::undo(int count) {
  std::vector<std::u16string> undone;
  if (m_undoing) return undone;
  m_undoing = true;
  // A group still open is the running command's own: the ones before it are undone.
  const size_t open = m_open ? 1 : 0;
  while (count-- > 0 && m_groups.size() > open) {
    const size_t at = m_groups.size() - 1 - open;
    Group g = std::move(m_groups[at]);
    m_groups.erase(m_groups.begin() + long(at));
    for (auto it = g.steps.rbegin(); it != g.steps.rend(); ++it) {
      AcDbObject* o = it->stub->obj;
      if (!o) continue;
      switch (it->kind) {
        case Step::Created:
          if (!o->isErased()) o->erase(true);
          break;
        case Step::Erased:
          if (o->isErased() == it->erasing) {
            if (it->filed) {
              std::u16string message;
              dwg_in_object(o, it->items, it->stub->db, message, AcDb::kUndoFiler);
            }
            o->erase(!it->erasing);
          }
          break;
        case Step::Modified: {
          AcDbDatabase* db = it->stub->db;
          DbImpl* impl = db->impl();
          const bool drawn = shows_in_drawing(o);
          impl->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db, o); }, drawn);
          if (it->filed) {
            std::u16string message;
            dwg_in_object(o, it->items, db, message, AcDb::kUndoFiler);
          } else {
            ObjData* d = o->impl();
            d->data = it->data;
            d->xdata = it->xdata;
            d->reactors = it->reactors;
            if (it->xdict || d->rare().xdict) d->setRare().xdict = it->xdict;
            if (AcDbSymbolTableRecord::cast(o)) note_record_names_changed();
          }
          impl->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db, o); }, drawn);
          break;
        }
      }
    }
    undone.push_back(std::move(g.command));
  }
  m_undoing = false;
  return undone;
}

}  // namespace ovacad

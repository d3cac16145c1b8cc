// QSAVE and the command-line transmittal (-ETRANSMIT): the drawing saved under its own name, and
// a zip package of the saved drawing.
#include "ed_internal.h"

#include <win32/files.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <zip.h>

#include <string>

namespace ovacad {

namespace {

// The command's answer to a question with a default: the default when the answers ran out or the
// answer is empty.
std::u16string answer_or(Args& a, const std::u16string& fallback) {
  std::u16string t;
  if (!a.next(t) || t.empty()) return fallback;
  return strip_option(t);
}

// A Yes/No question: 1 yes, 0 no, -1 neither (told on the command line).
int yes_no(Args& a, const char16_t* prompt, bool fallback) {
  transcript(prompt);
  const std::u16string t = answer_or(a, fallback ? u"Y" : u"N");
  if (t == u"Y" || t == u"YES") return 1;
  if (t == u"N" || t == u"NO") return 0;
  transcript(u"Invalid option keyword.\n");
  return -1;
}

// The package: the saved drawing at the archive's root under its file name; false with the reason
// on the command line.
bool write_package(const std::string& package, const std::string& drawing, const std::string& entry,
                   const std::string& notes) {
  int error = 0;
  zip_t* zip = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    transcript(u"Unable to create the transmittal package.\n");
    return false;
  }
  zip_source_t* source = zip_source_file(zip, drawing.c_str(), 0, -1);
  bool ok = source && zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8) >= 0;
  if (source && !ok) zip_source_free(source);
  if (ok && !notes.empty()) ok = zip_set_archive_comment(zip, notes.c_str(), zip_uint16_t(notes.size())) == 0;
  if (!ok) {
    zip_discard(zip);
    transcript(u"Unable to add the drawing to the transmittal package.\n");
    return false;
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    transcript(u"Unable to write the transmittal package.\n");
    return false;
  }
  return true;
}

}  // namespace

// QSAVE: the drawing written under its own name; a drawing that has none yet asks for one, as
// SAVEAS does.
int cmd_qsave(Args& a) {
  DocState* d = current_doc();
  std::u16string name = d->doc->fileName();
  if (name.empty()) {
    transcript(u"Save drawing as: ");
    if (!a.next(name) || name.empty()) return RTERROR;
  }
  if (ovacad_save_document(d->doc.get(), name) != Acad::eOk) {
    transcript(u"Unable to save " + name + u".\n");
    return RTERROR;
  }
  return RTNORM;
}

// -ETRANSMIT: packs the drawing as it was last saved into "<package name>.zip". The questions, in
// order: the package type (only Zip is made here), the package name, the transmittal setup (only
// Standard), fonts, the drawing format (2000 or Current), binding external references, the files
// the drawing refers to, purging, and the notes (kept as the archive's comment). This host keeps
// no fonts, external references or referred files with a drawing and writes one drawing format,
// so those answers change nothing in the package; what they asked for is said on the command line.
int cmd_etransmit(Args& a) {
  DocState* d = current_doc();
  transcript(u"Transmittal package type [Folder/Self-extracting/Zip] <Zip>: ");
  const std::u16string type = answer_or(a, u"Z");
  if (type != u"Z" && type != u"ZIP") {
    transcript(u"Only zip packages can be made here.\n");
    return RTERROR;
  }
  transcript(u"Package file name: ");
  std::u16string package;
  if (!a.next(package) || package.empty()) return RTERROR;
  transcript(u"Transmittal setup <Standard>: ");
  const std::u16string setup = answer_or(a, u"STANDARD");
  if (setup != u"STANDARD") {
    transcript(u"No transmittal setup of that name.\n");
    return RTERROR;
  }
  const int fonts = yes_no(a, u"Include fonts? [Yes/No] <No>: ", false);
  if (fonts < 0) return RTERROR;
  transcript(u"Save drawings in format [2000/Current] <Current>: ");
  const std::u16string format = answer_or(a, u"CURRENT");
  if (format != u"2000" && format != u"CURRENT" && format != u"C") {
    transcript(u"Invalid option keyword.\n");
    return RTERROR;
  }
  const int bind = yes_no(a, u"Bind external references? [Yes/No] <No>: ", false);
  if (bind < 0) return RTERROR;
  const int referred = yes_no(a, u"Include files the drawing refers to? [Yes/No] <Yes>: ", true);
  if (referred < 0) return RTERROR;
  const int purge = yes_no(a, u"Purge drawings? [Yes/No] <No>: ", false);
  if (purge < 0) return RTERROR;
  transcript(u"Transmittal notes <none>: ");
  std::u16string notes;
  if (!a.next(notes)) notes.clear();

  const std::u16string drawing = d->doc->fileName();
  if (drawing.empty() || GetFileAttributesW(drawing.c_str()) == INVALID_FILE_ATTRIBUTES) {
    transcript(u"The drawing must be saved before it is transmitted.\n");
    return RTERROR;
  }
  if (format == u"2000") transcript(u"The drawing is packed in the format it was saved in.\n");
  if (fonts == 1 || bind == 1 || purge == 1) transcript(u"Fonts, bound references and purging are not kept here.\n");
  const size_t slash = drawing.find_last_of(u"\\/");
  const std::string entry = utf16_to_utf8(slash == std::u16string::npos ? drawing : drawing.substr(slash + 1));
  if (!write_package(ovw_host_path(package + u".zip"), ovw_host_path(drawing), entry, utf16_to_utf8(notes)))
    return RTERROR;
  transcript(u"Transmittal package " + package + u".zip written.\n");
  return RTNORM;
}

}  // namespace ovacad

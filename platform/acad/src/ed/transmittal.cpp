// QSAVE and the command-line transmittal (-ETRANSMIT): the drawing saved under its own name, and
// a zip package of the saved drawing.
#include "ed_internal.h"
#include "transmittal_operation.h"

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

std::u16string file_name_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The package: the saved drawing and the files added for it at the archive's root under their file
// names (the first of a name kept), the report as "<drawing name>.txt"; false with the reason on the
// command line.
bool write_package(const std::string& package, const TransmittalResult& gathered, const std::string& notes) {
  int error = 0;
  zip_t* zip = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    transcript(u"Unable to create the transmittal package.\n");
    return false;
  }
  bool ok = true;
  for (size_t i = 0; ok && i < gathered.files.size(); ++i) {
    const std::string entry = utf16_to_utf8(file_name_of(gathered.files[i]));
    if (i > 0 && zip_name_locate(zip, entry.c_str(), ZIP_FL_NOCASE) >= 0) continue;
    zip_source_t* source = zip_source_file(zip, ovw_host_path(gathered.files[i]).c_str(), 0, -1);
    ok = source && zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8) >= 0;
    if (source && !ok) zip_source_free(source);
  }
  if (ok && !gathered.report.empty()) {
    std::u16string stem = file_name_of(gathered.files.front());
    if (const size_t dot = stem.rfind(u'.'); dot != std::u16string::npos) stem.resize(dot);
    const std::string entry = utf16_to_utf8(stem) + ".txt";
    zip_source_t* source = zip_source_buffer(zip, gathered.report.data(), gathered.report.size(), 0);
    ok = source && zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0;
    if (source && !ok) zip_source_free(source);
  }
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
// Modules subscribed to the transmittal's add-file notification add their files and report entries
// (transmittal_operation.cpp).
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
  // The subscribed handlers add their files and report entries while the drawing is added.
  const TransmittalResult gathered = run_transmittal(drawing);
  if (!write_package(ovw_host_path(package + u".zip"), gathered, utf16_to_utf8(notes))) return RTERROR;
  transcript(u"Transmittal package " + package + u".zip written.\n");
  return RTNORM;
}

}  // namespace ovacad

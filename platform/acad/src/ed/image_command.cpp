// -IMAGE: an image file attached to the drawing as a raster image. Only the Attach option is
// here: the image's definition (IMAGEDEF, in the named objects' "ACAD_IMAGE_DICT" under the
// file's base name) and the IMAGE entity showing it, placed by its lower left corner, scaled so
// that its width is the scale factor in drawing units, and turned by the rotation.
#include "ed_internal.h"

#include "image_header.h"

#include <win32/paths.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace ovacad {

namespace {

// The file's bytes (at most what a header needs), or nothing when it cannot be read.
bool read_head(const std::u16string& windowsPath, std::vector<uint8_t>& bytes) {
  std::ifstream in(ovw_host_path(windowsPath.c_str()), std::ios::binary);
  if (!in) return false;
  bytes.resize(1 << 16);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  return true;
}

std::u16string base_name(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

// The definition of the file's image: the dictionary's entry of that name when it names the same
// file, else a new entry (a name taken by another file gets a number).
AcDbObjectId image_definition(AcDbDatabase* db, const std::u16string& file, int width, int height) {
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId dictId;
  AcDbDictionary* images = nullptr;
  if (named->getAt(u"ACAD_IMAGE_DICT", dictId) == Acad::eOk) {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, dictId, AcDb::kForWrite) == Acad::eOk) images = AcDbDictionary::cast(o);
    if (!images && o) o->close();
  } else {
    images = new AcDbDictionary;
    if (named->setAt(u"ACAD_IMAGE_DICT", images, dictId) != Acad::eOk) {
      delete images;
      images = nullptr;
    }
  }
  named->close();
  if (!images) return AcDbObjectId();
  const std::string utf8File = u8(file);
  std::u16string key = base_name(file);
  for (int n = 1; images->has(key.c_str()); ++n) {
    AcDbObjectId existing;
    images->getAt(key.c_str(), existing);
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, existing, AcDb::kForRead) == Acad::eOk) {
      const bool same = group_string(o->impl()->data, 1) == utf8File;
      o->close();
      if (same) {
        images->close();
        return existing;
      }
    }
    key = base_name(file) + u"(" + u16(std::to_string(n)) + u")";
  }
  AcDbObject* def = create_for_dxf("IMAGEDEF", Groups(), false);
  def->impl()->data = Groups{Group::str(100, "AcDbRasterImageDef"), Group::integer(90, 0), Group::str(1, utf8File),
                             Group::point(10, width, height, 0, 2), Group::point(11, 1, 1, 0, 2),
                             Group::integer(280, 1), Group::integer(281, 0)};
  AcDbObjectId id;
  if (images->setAt(key.c_str(), def, id) != Acad::eOk) {
    delete def;
    id = AcDbObjectId();
  } else {
    def->close();
  }
  images->close();
  return id;
}

}  // namespace

int cmd_image(Args&) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  acedInitGet(0, u"? Detach Path Reload Unload Attach");
  ACHAR option[32] = u"";
  int r = acedGetKword(u"Enter image option [?/Detach/Path/Reload/Unload/Attach] <Attach>: ", option, 32);
  if (r != RTNORM && r != RTNONE) return r;
  if (r == RTNORM && !iequal(option, u"Attach")) {
    transcript(u"Only images can be attached here.\n");
    return RTERROR;
  }
  ACHAR name[1024] = u"";
  r = acedGetString(1, u"Enter image file name to attach: ", name, 1024);
  if (r != RTNORM) return r;
  std::u16string file = name;
  if (file.size() >= 2 && file.front() == u'"' && file.back() == u'"') file = file.substr(1, file.size() - 2);
  std::vector<uint8_t> head;
  int width = 0, height = 0;
  if (file.empty() || !read_head(file, head)) {
    transcript(u"Image file not found: " + file + u"\n");
    return RTERROR;
  }
  if (!image_pixel_size(head.data(), head.size(), width, height)) {
    transcript(u"Invalid image file: " + file + u"\n");
    return RTERROR;
  }
  ads_point at = {0, 0, 0};
  r = acedGetPoint(nullptr, u"Specify insertion point <0,0>: ", at);
  if (r != RTNORM && r != RTNONE) return r;
  ads_real scale = 1, rotation = 0;
  r = acedGetReal(u"Specify scale factor <1>: ", &scale);
  if (r != RTNORM && r != RTNONE) return r;
  if (!(scale > 0) || !std::isfinite(scale)) {
    transcript(u"The scale factor must be positive.\n");
    return RTERROR;
  }
  r = acedGetAngle(at, u"Specify rotation angle <0>: ", &rotation);
  if (r != RTNORM && r != RTNONE) return r;
  const AcDbObjectId def = image_definition(d->db.get(), file, width, height);
  if (def.isNull()) return RTERROR;
  // A pixel's width and height, along the image's turned axes in the current UCS.
  const Ucs u = d->ucs;
  const double pixel = scale / width;
  const AcGeVector3d uAxis = (u.x * std::cos(rotation) + u.y * std::sin(rotation)) * pixel;
  const AcGeVector3d vAxis = (u.y * std::cos(rotation) - u.x * std::sin(rotation)) * pixel;
  const AcGePoint3d corner = ucs_to_world(u, AcGePoint3d(at[0], at[1], at[2]));
  ads_name defName;
  acdbGetAdsName(defName, def);
  const double p[3] = {corner.x, corner.y, corner.z}, ux[3] = {uAxis.x, uAxis.y, uAxis.z},
               vy[3] = {vAxis.x, vAxis.y, vAxis.z}, size[3] = {double(width), double(height), 0};
  // The groups as the file has them, class markers included: a type this database keeps as it
  // came is written back as made.
  resbuf* list = acutBuildList(RTDXF0, u"IMAGE", 100, u"AcDbEntity", 100, u"AcDbRasterImage", 90, 0, 10, p, 11, ux, 12,
                               vy, 13, size, 340, defName, 70, 7, 280, 0, 281, 50, 282, 50, 283, 0, 0);
  r = acdbEntMake(list);
  acutRelRb(list);
  return r;
}

}  // namespace ovacad

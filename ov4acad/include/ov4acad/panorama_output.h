#pragma once
// A panorama published for a viewer: a VRML world that shows each node's image in a Vista node and
// links the nodes by clickable hot spots (two forms: a Vista switch, or the Vista prototype), or one
// panorama archive (".pan") per node holding its image and its hot spots.
#include <windows.h>

#include <string>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct ac_pan;
struct ac_pan_link;
struct ac_pan_node;

// The part of a file name made from a node's name, for the node's archive and for the node images
// the panorama render writes: folder separators, ".." and characters no file name may hold
// (control characters and < > : " / \ | ? *) become "_", so that the file stays in the output's
// folder whatever the node is called.
std::u16string ac_file_name_part(const WCHAR* name);
// The output path's folder with its drive and final separator ("" when it names none), and the
// file a node's image or archive is written to beside the output: the output path itself for the
// first node's archive (first_archive set), else folder + stem + "_" + the node's name part +
// extension.
std::u16string ac_pan_output_folder(const ac_pan* record);
std::u16string ac_pan_node_file(const ac_pan* record, const ac_pan_node* node, const char16_t* extension,
                                bool first_archive);

// Where the link's hot spot lies in the images of its two nodes and where each node's view turns
// when the link is taken from it.
struct ac_link_geometry {
  double x[2];     // across node p's image, fraction of its width
  double y[2];     // up node p's image, fraction of its vertical field
  double view[2];  // view direction of the script that starts at node p, radians
};
void ac_link_view_geometry(const ac_pan_link* link, ac_link_geometry* out);

// Writes the panorama's output file(s) by its output kind: 1 and 5 the Vista switch world, 3 and 4
// the prototype world, any other kind the archives. 1 written; 0 when the record has no nodes, the
// user cancelled the choice of another file, or a file could not be written.
int ac_write_panorama_output(ac_pan* record);
int ac_write_vista_switch_vrml(ac_pan* record);
int ac_write_vista_prototype_vrml(ac_pan* record);
int ac_write_panorama_archives(ac_pan* record);
// Sets the record's output path (cut to its field) and writes as above.
OV4_API int ac_write_panorama_file(const WCHAR* path, ac_pan* record);

// Puts the image file's bytes into the archive as its image section: 1, or 0 when the image cannot
// be read or the archive cannot be written.
int ac_write_panorama_archive(const WCHAR* archive_path, const WCHAR* image_path);
// Puts the hot-spot bytes into the archive as its hot-spot section: 1, or 0 when the archive cannot
// be written.
int ac_write_hotspot_archive(const WCHAR* archive_path, const void* data, DWORD size);

// The address of the Vista prototype the prototype world names.
extern const char kVistaPrototypeAddress[];

// Build tool: draws the picture of every luminaire of the shipped catalogue into a folder, one
// enhanced metafile named after the luminaire's model ("<model>.emf"), which the lighting library's
// slots show. The figure follows the catalogue's top-level folder.
//   light_pictures_writer <folder>
#include <windows.h>

#include <win32/paths.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "luminaire_figures.h"
#include "materials/dev_catalogues.h"

namespace {

// The model named in a leaf's commands ("...;model;<name>;..."), empty when there is none.
std::string model_of(const char* commands) {
  std::string c = commands ? commands : "";
  const size_t at = c.find("model;");
  if (at == std::string::npos || (at > 0 && c[at - 1] != ';')) return {};
  const size_t from = at + 6, to = c.find(';', from);
  return c.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

int write_pictures(const _OV3_DEV_NODE* node, OvLuminaireFigure figure, const std::string& folder) {
  int written = 0;
  for (; node && node->name; ++node) {
    if (node->children) {
      written += write_pictures(node->children, figure, folder);
      continue;
    }
    const std::string model = model_of(node->commands);
    if (model.empty()) continue;
    const std::u16string path = ovw_windows_path(folder + "/" + model + ".emf");
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, u"Orvista\0Luminaire\0");
    if (!dc) {
      std::fprintf(stderr, "cannot write %s.emf\n", model.c_str());
      return -1;
    }
    ov_draw_luminaire_figure(dc, figure);
    HENHMETAFILE picture = CloseEnhMetaFile(dc);
    if (!picture) return -1;
    DeleteEnhMetaFile(picture);
    ++written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: light_pictures_writer <folder>\n");
    return 2;
  }
  int written = 0;
  for (const _OV3_DEV_NODE* top = ov_dev_luminaire_tree; top->name; ++top) {
    OvLuminaireFigure figure;
    if (!ov_luminaire_figure_of(top->name, &figure)) {
      std::fprintf(stderr, "no figure for a top-level folder of the catalogue\n");
      return 1;
    }
    const int n = write_pictures(top->children, figure, argv[1]);
    if (n < 0) return 1;
    written += n;
  }
  return written > 0 ? 0 : 1;
}

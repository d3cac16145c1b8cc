// The model viewer: the loaded model drawn with OpenGL into a window as a toolkit view sees it, and
// the drawn picture read back.
#include "ov4acobjects/model_viewer.h"

#include "ov3/background.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <win32/opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Screen-door patterns for transparent triangles: 32 rows, alternating the two given, the first row
// first.
struct Stipple {
  // One bit per pixel of a 32 by 32 pattern: 4 bytes a row times 32 rows, the layout that
  // glPolygonStipple reads.
  GLubyte bits[128];
  Stipple(uint32_t a, uint32_t b) {
    for (int row = 0; row < 32; ++row) {
      const uint32_t v = row % 2 ? b : a;
      // The highest byte goes first, with shifts of 24, 16, 8 and 0, so the bit order within a row
      // does not depend on the machine's byte order.
      for (int k = 0; k < 4; ++k) bits[row * 4 + k] = GLubyte(v >> (24 - 8 * k));
    }
  }
};

// A triangle this transparent or more is not drawn at all.
constexpr float kInvisible = 0.875f;

// The limits lie midway between the transparencies that the patterns can show, 0.25, 0.5 and 0.75,
// so the nearest one is taken. A transparency of 0.4 is past 0.375 and gets the half-open pattern,
// while 0.7 gets the mostly open one. The returned bits are static and stay valid after the call.
const GLubyte* stipple_for(float transparency) {
  static const Stipple quarter_open(0xFFFFFFFFu, 0x55555555u);  // 3/4 covered
  static const Stipple half_open(0xAAAAAAAAu, 0x55555555u);     // 1/2
  static const Stipple mostly_open(0xAAAAAAAAu, 0x00000000u);   // 1/4
  if (transparency < 0.375f) return quarter_open.bits;
  if (transparency < 0.625f) return half_open.bits;
  return mostly_open.bits;
}

bool is_zero(const double v[3]) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// The window's client size, at least one pixel each way so that aspect ratios stay finite.
void client_size(HWND window, int& w, int& h) {
  // A client rectangle starts at 0, 0, so right and bottom are its size. The zeroed start value
  // makes a failed call come out as 1 by 1.
  RECT rc{};
  GetClientRect(window, &rc);
  w = std::max(1, int(rc.right));
  h = std::max(1, int(rc.bottom));
}

}  // namespace

// The context is unbound first, but just when it is the current one, so that another context in
// use on this thread stays bound. The device context goes last, together with the window it was
// taken from.
COv4AcModelViewer::~COv4AcModelViewer() {
  if (rc_) {
    if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc_);
  }
  if (dc_) ReleaseDC(window_, dc_);
}

int COv4AcModelViewer::SetView(COv3View* view) {
  view_ = view;
  return 1;
}
COv3View* COv4AcModelViewer::View() { return view_; }
int COv4AcModelViewer::SetWindow(HWND window) {
  // The old device context has to be released with the old window, so this comes before window_ is
  // overwritten.
  if (dc_) ReleaseDC(window_, dc_);
  window_ = window;
  dc_ = window ? GetDC(window) : nullptr;
  return 1;
}
HWND COv4AcModelViewer::Window() { return window_; }
int COv4AcModelViewer::SetDisplayMode(int mode) {
  mode_ = mode;
  return 1;
}
int COv4AcModelViewer::DisplayMode() { return mode_; }
int COv4AcModelViewer::SetDisplayFlags(int flags) {
  flags_ = flags;
  return 1;
}
int COv4AcModelViewer::DisplayFlags() { return flags_; }
int COv4AcModelViewer::SetBackgroundColor(const float rgb[3]) {
  std::memcpy(background_, rgb, sizeof(background_));
  return 1;
}
int COv4AcModelViewer::BackgroundColor(float rgb[3]) {
  std::memcpy(rgb, background_, sizeof(background_));
  return 1;
}
// Just leaves a mark. The next DisplayBackground that draws a picture drops the image it holds and
// reads the file again. The argument is not used.
int COv4AcModelViewer::ForceBitmapBackgroundReload(int) {
  reload_background_ = 1;
  return 1;
}

// Binds the context to this thread, and fails without a call to OpenGL's binding when the window
// or the context has not been set up. The caller pairs a success with Release, except
// BeginDisplay, which leaves that to EndDisplay.
bool COv4AcModelViewer::MakeCurrent() { return dc_ && rc_ && wglMakeCurrent(dc_, rc_); }
void COv4AcModelViewer::Release() { wglMakeCurrent(nullptr, nullptr); }

// Needs SetWindow first. The pixel format and the context are made until one call has succeeded;
// later calls skip that part and just set the OpenGL state again.
int COv4AcModelViewer::Initialize() {
  if (!initialized_) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    if (!window_ || !dc_) return 0;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (!format) return 0;
    // The format has to be on the device context before wglCreateContext, which makes a context
    // for that format.
    SetPixelFormat(dc_, format, &pfd);
    if (!rc_) rc_ = wglCreateContext(dc_);
    if (!rc_) return 0;
  }
  if (!MakeCurrent()) return 0;
  glEnable(GL_DEPTH_TEST);
  // Rows are packed without padding, so a row of 5 RGB pixels takes 15 bytes and not 16. The row
  // buffer in DibSection is sized on that.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  Release();
  initialized_ = 1;
  return 1;
}

// Sets camera, projection, clipping planes and viewport from the view, in that order, and leaves
// the context released. Returns 0 before touching OpenGL when the window, context or view is
// absent.
int COv4AcModelViewer::SetupView() {
  if (!window_ || !dc_ || !rc_ || !view_) return 0;
  if (!MakeCurrent()) return 0;
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  COv3Doc* doc = view_->Document();
  const double scale = doc->Scale();

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  double d[3], eye[3], up[3], across[3];
  view_->ViewDirection(d);
  view_->EyePoint(eye);
  doc->ModelToOv(eye, eye);
  // The light sits at the eye. It is kept in light_ for BeginDisplay, and the fourth value of 1
  // makes it a positional light instead of a directional one.
  for (int k = 0; k < 3; ++k) light_[k] = float(eye[k]);
  light_[3] = 1.0f;
  view_->Rotation(up);
  view_->ViewAcrossVector(across);
  // With an across vector, up is the cross product of across and the view direction. Across (1, 0,
  // 0) and direction (0, 1, 0) give up (0, 0, 1). A zero across vector would give no up at all, so
  // the view's rotation vector is kept then.
  if (!is_zero(across)) {
    up[0] = across[1] * d[2] - across[2] * d[1];
    up[1] = across[2] * d[0] - across[0] * d[2];
    up[2] = across[0] * d[1] - across[1] * d[0];
  }
  gluLookAt(eye[0], eye[1], eye[2], eye[0] + 10 * d[0], eye[1] + 10 * d[1], eye[2] + 10 * d[2], up[0], up[1], up[2]);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  int w, h;
  client_size(window_, w, h);
  double n = view_->NearClippingPlane() * scale;
  // Written as a negated test so that NaN is caught along with zero and negative distances, which
  // a perspective projection cannot take.
  if (!(n > 0)) n = 0.01;
  const double f = view_->FarClippingPlane();
  if (view_->Projection() == 1) {
    // The view gives the width, and the height follows from the window's shape: a scaled width of
    // 8 in an 800 by 600 window gives a height of 6.
    const double width = scale * view_->Width(), height = width * h / w;
    glOrtho(-width / 2, width / 2, -height / 2, height / 2, n, f);
  } else {
    // The view's angle is horizontal and in radians, while OpenGL wants the vertical one. For 90
    // degrees in an 800 by 600 window, tan 45 times 0.75 is 0.75, which gives about 73.7 degrees.
    const double alpha = 2 * std::atan(std::tan(view_->FOV() / 2) * h / w);
    // Pitch above or below the horizon. The clamp keeps a direction that rounding made slightly
    // longer than 1 from turning asin into NaN.
    const double phi = std::asin(std::clamp(d[2], -1.0, 1.0));
    _OV3_RENDER_VIEW* rv = view_->Data();
    if (view_->Projection() == 3 && phi != 0 && rv->up[2] > 0) {
      // Vertical lines stay vertical: the camera looks level and the frustum is shifted up or down
      // by the pitch.
      const double half = alpha / 2;
      // Near distance measured along the level direction instead of the pitched one.
      const double n2 = n * std::cos(phi);
      // The top or bottom edge of the pitched frustum has length f / cos(half) and lies |phi| -
      // half away from level, so its level reach is the far distance needed. With both angles at
      // 30 degrees this is about 1.155 f.
      const double f2 = std::cos(std::fabs(phi) - half) * f / std::cos(half);
      // t is the shift and s half the height. With n = 1, a pitch of 30 degrees and half = 20
      // degrees, t is 0.5 and s about 0.364, so the frustum runs from 0.136 to 0.864, wholly above
      // the level line.
      const double t = n2 * std::tan(phi), s = n * std::tan(half);
      double level[3] = {d[0], d[1], 0};
      const double len = std::hypot(level[0], level[1]);
      if (len != 0) {
        level[0] /= len;
        level[1] /= len;
      }
      // Replaces the pitched camera set above by a level one with z as up. Keeping both would
      // apply the pitch twice, once in the camera and once in the shifted frustum.
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      gluLookAt(rv->eye[0], rv->eye[1], rv->eye[2], rv->eye[0] + n2 * level[0], rv->eye[1] + n2 * level[1],
                rv->eye[2], 0, 0, 1);
      glMatrixMode(GL_PROJECTION);
      // The aspect is a divisor on the next line. The 1 is written back into the view's record,
      // not just used here.
      if (rv->pixel_aspect == 0) rv->pixel_aspect = 1;
      const double a = (double(w) / h) / rv->pixel_aspect;
      glFrustum(-s * a, s * a, t - s, t + s, n2, f2);
    } else {
      // The degrees are taken with the constant the drawings were always shown with.
      gluPerspective(alpha * 180 / 3.14159, double(w) / h, n, f);
    }
  }

  GLint planes = 0;
  glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
  if (planes <= 0) planes = 6;
  // Enabled planes are context state, so those of an earlier display would go on cutting if the
  // present view has fewer.
  for (int i = 0; i < planes; ++i) glDisable(GLenum(GL_CLIP_PLANE0 + i));
  int used = 0;
  // Planes beyond the number OpenGL offers are left out.
  for (COv3ClippingPlane* p = view_->ClippingPlanes(); p && used < planes; p = p->Next(), ++used) {
    double e[4];
    p->PlaneEquation(e);
    // Scaling the coordinates leaves the plane's normal alone and moves its distance by the same
    // factor. glClipPlane transforms the equation by the current modelview matrix, so the camera
    // has to be in place by now.
    e[3] *= scale;
    glClipPlane(GLenum(GL_CLIP_PLANE0 + used), e);
    glEnable(GLenum(GL_CLIP_PLANE0 + used));
  }

  glViewport(0, 0, w, h);
  Release();
  return 1;
}

// Draws the picture one window row at a time, choosing a source row for each, so just the
// horizontal zoom is left to OpenGL. A raster position outside the view would make OpenGL drop the
// whole row. For that reason a negative offset is handled by starting at 0 and skipping source
// pixels.
void COv4AcModelViewer::DrawBackgroundImage(int x0, int y0, int iw, int ih, double zx, double zy,
                                            const unsigned char* rgb) {
  glPixelZoom(float(zx), 1.0f);
  // An offset of -50 at a zoom of 2 hides 25 source pixels.
  const int sx = int(std::max(0.0, -x0 / zx));
  const int sy = int(std::max(0.0, -y0 / zy));
  const int drawn = iw - sx;
  const int px = std::max(x0, 0), py = std::max(y0, 0);
  int w, h;
  client_size(window_, w, h);
  // Rows above the window would not show: the count stops there.
  const double cover = std::min(ih * zy + 0.5, double(h + 1 - py));
  const int rows = cover > 0 ? int(cover) : 0;
  for (int r = py; drawn > 0 && r < py + rows; ++r) {
    // At a zoom of 2, window rows 0 and 1 both show source row 0. With skipped rows added, the
    // index can pass the end of the picture, hence the test below.
    const int source = int((r - py) / zy) + sy;
    if (source >= ih) break;
    glRasterPos3d(px, r, 0);
    glDrawPixels(drawn, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb + (int64_t(source) * iw + sx) * 3);
  }
  // The zoom stays in the context, so later pixel drawing would be stretched too.
  glPixelZoom(1.0f, 1.0f);
}

// Clears the buffers and, if the document asks for it, puts the picture behind the model. Belongs
// before BeginDisplay: it changes matrices and viewport, which SetupView sets again, and it
// releases the context at the end.
int COv4AcModelViewer::DisplayBackground() {
  if (!initialized_ || !MakeCurrent()) return 0;
  glClearColor(background_[0], background_[1], background_[2], 0.0f);
  glClearStencil(32);
  GLbitfield mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  _OV3_DOCUMENT* core = view_ ? view_->Document()->Data() : nullptr;
  if ((flags_ & 0x1) && core && (core->env_flags & OV3_ENV_IMAGE) && core->environment.image_projection == 0) {
    const _OV3_ENVIRONMENT& env = core->environment;
    glClear(mask);
    _OV3_RENDER_VIEW* rv = view_->Data();
    if (reload_background_ && rv->model_background_image) {
      ov_free(rv->model_background_image);
      rv->model_background_image = nullptr;
    }
    // The image is cached in the view's record, so later calls skip the file. While none is held,
    // each call that gets here tries to load it again.
    if (!rv->model_background_image) {
      reload_background_ = 0;
      rv->model_background_image = ov_get_glimage_from_image_file(env.image_file, &rv->model_background_size);
    }
    const int iw = rv->model_background_size.biWidth, ih = rv->model_background_size.biHeight;
    if (rv->model_background_image && iw > 0 && ih > 0) {
      int w, h;
      client_size(window_, w, h);
      glReadBuffer(GL_FRONT);
      glDrawBuffer(GL_BACK);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      gluOrtho2D(0, w + 1, 0, h + 1);
      glViewport(0, 0, w + 1, h + 1);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // The offset is a fraction of the window: 0.25 of 800 pixels starts the picture at 200.
      const int x0 = int(env.planar_offset[0] * w + 0.5), y0 = int(env.planar_offset[1] * h + 0.5);
      const int visible_w = x0 < 0 ? iw + x0 : iw, visible_h = y0 < 0 ? ih + y0 : ih;
      // A planar scale of 1 stretches the picture over the whole window, so 400 pixels across 800
      // give a zoom of 2.
      const double zx = double(w) / iw * env.planar_scale[0], zy = double(h) / ih * env.planar_scale[1];
      // A scale of 0 or less gives no picture to draw.
      if (visible_w > 0 && visible_h > 0 && zx > 0 && zy > 0) {
        DrawBackgroundImage(x0, y0, iw, ih, zx, zy, static_cast<const unsigned char*>(rv->model_background_image));
        // The second clear then spares the colours but still resets depth, which drawing the
        // pixels may have written; the model could otherwise fail the depth test against its own
        // background.
        mask &= ~GLbitfield(GL_COLOR_BUFFER_BIT);
      }
    }
  }
  glClear(mask);
  Release();
  return 1;
}

// Success leaves the context current and, except in mode 1, a primitive open, for DisplayTriangle
// to fill and EndDisplay to close. A call while a display is going on ends that one and returns 0
// without starting another.
int COv4AcModelViewer::BeginDisplay() {
  if (in_progress_) {
    // The display that was going on is closed, so that the next begin starts from a clean state.
    if (MakeCurrent()) {
      if (mode_ != 1) glEnd();
      Release();
    }
    in_progress_ = 0;
    return 0;
  }
  if (!initialized_ || !view_) return 0;
  if (!SetupView()) {
    in_progress_ = 0;
    return 0;
  }
  // SetupView released the context, so it has to be bound again.
  if (!MakeCurrent()) return 0;
  in_progress_ = 1;
  glDisable(GL_POLYGON_STIPPLE);
  // No glBegin here, since in this mode each triangle opens and closes its own line loop.
  if (mode_ == 1) {
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  } else if (mode_ == 999) {
    glDisable(GL_LIGHTING);
    if (flags_ & 0x4) {
      glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
      glColor3f(1.0f, 1.0f, 1.0f);
    }
    glBegin(GL_LINES);
  } else {
    static const GLfloat kAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Lights faces seen from behind with reversed normals, so the winding of a triangle does not
    // leave it dark.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbient);
    // OpenGL transforms the position by the modelview matrix of this moment, so this has to follow
    // SetupView's camera.
    glLightfv(GL_LIGHT0, GL_POSITION, light_);
    // Under lighting glColor is ignored unless it is tied to the material, which these two calls
    // do.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_TRIANGLES);
  }
  return 1;
}

// Adds one triangle to the display opened by BeginDisplay. It is drawn in a single colour, taken
// from the first vertex or from transmission; the other two colours are not read.
int COv4AcModelViewer::DisplayTriangle(double vertices[3][3], float colors[3][3], double normals[3][3],
                                       float transparency, float* transmission) {
  if (mode_ == 1) {
    glBegin(GL_LINE_LOOP);
    // Lines are lighter than the face. OpenGL limits the sum when drawing, so 0.9 becomes 1.2 and
    // shows as 1.
    glColor3f(colors[0][0] + 0.3f, colors[0][1] + 0.3f, colors[0][2] + 0.3f);
    for (int v = 0; v < 3; ++v) glVertex3dv(vertices[v]);
    glEnd();
    return 1;
  }
  if (mode_ == 999) {
    if (flags_ & 0x4) glColor3fv(colors[0]);
    // Just the edge between the second and third vertices is drawn, one complete pair for the open
    // GL_LINES.
    glVertex3dv(vertices[1]);
    glVertex3dv(vertices[2]);
    return 1;
  }
  const float* color = colors[0];
  if ((flags_ & 0x2) && transparency > 0) {
    // Leaves before glEnd, so the open run of triangles stays intact for the next call.
    if (transparency >= kInvisible) return 1;
    // Stippling is a state change, which OpenGL takes only outside a primitive.
    glEnd();
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(stipple_for(transparency));
    glBegin(GL_TRIANGLES);
    if (transmission) color = transmission;
    stipple_ = 1;
  } else {
    stipple_ = 0;
  }
  glColor3fv(color);
  for (int v = 0; v < 3; ++v) {
    glNormal3dv(normals[v]);
    glVertex3dv(vertices[v]);
  }
  // Stippling applies to this triangle alone. The run is reopened because the next triangle, or
  // the glEnd in EndDisplay, expects one.
  if (stipple_) {
    glEnd();
    glDisable(GL_POLYGON_STIPPLE);
    glBegin(GL_TRIANGLES);
  }
  return 1;
}

// Closes what BeginDisplay opened. Pass 0 for swap when the picture is to be read back: ReadPixels
// takes the back buffer, whose contents are not defined after a swap.
int COv4AcModelViewer::EndDisplay(int swap) {
  if (!in_progress_) return 0;
  if (mode_ != 1) glEnd();
  if (swap) {
    glFlush();
    GdiFlush();
    SwapBuffers(dc_);
  }
  Release();
  in_progress_ = 0;
  return 1;
}

// Reads from the lower left corner up, as OpenGL counts rows, into width * height * 3 bytes of
// RGB. It replaces the matrices and releases the context, so it belongs after EndDisplay, not
// inside a display.
int COv4AcModelViewer::ReadPixels(int x, int y, int width, int height, unsigned char* out) {
  if (!MakeCurrent()) return 0;
  RECT rc{};
  GetClientRect(window_, &rc);
  glReadBuffer(GL_BACK);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(rc.left, rc.right + 1, rc.top, rc.bottom + 1);
  glViewport(0, 0, rc.right + 1, rc.bottom + 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, out);
  Release();
  return 1;
}

// Copies the back buffer into a new bitmap that the caller has to delete. Returns null if the
// bitmap has no memory for its bits.
COv3DibSection* COv4AcModelViewer::DibSection() {
  RECT rc{};
  GetClientRect(window_, &rc);
  const int w = std::max(0, int(rc.right)), h = std::max(0, int(rc.bottom));
  auto* dib = new COv3DibSection(w + 1, h + 1, 24);
  auto* bits = static_cast<unsigned char*>(dib->Bits());
  if (!bits) {
    delete dib;
    return nullptr;
  }
  // Callers expect the bitmap one pixel larger than the client each way; only the client was drawn,
  // so the extra row and column stay black rather than take whatever lies beyond the frame.
  const int line = dib->Linelen();
  std::memset(bits, 0, size_t(line) * size_t(h + 1));
  std::vector<unsigned char> row(size_t(w) * 3);
  // Read row by row because the bitmap's lines are padded and the read rows are not: for a client
  // 5 wide, a row is 15 bytes, while a line of 6 pixels needs 18 and is padded to 20. A failed
  // read leaves the remaining rows black.
  for (int i = 0; i < h && w > 0; ++i) {
    if (!ReadPixels(0, i, w, 1, row.data())) break;
    unsigned char* to = bits + int64_t(i) * line;
    for (int x = 0; x < w; ++x) {
      // OpenGL gives red first, and a 24-bit bitmap stores blue first.
      to[3 * x] = row[3 * x + 2];
      to[3 * x + 1] = row[3 * x + 1];
      to[3 * x + 2] = row[3 * x];
    }
  }
  return dib;
}

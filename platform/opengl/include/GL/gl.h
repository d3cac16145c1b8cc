#pragma once
// Mesa's OpenGL, with the calls that choose, read and flush colour buffers routed through the
// window-system layer (win32/opengl.h): only it knows which buffer is the window's front and which
// its back, and when the window's pixels must follow what OpenGL drew.
#include_next <GL/gl.h>

extern "C" {
void ov_glDrawBuffer(GLenum mode);
void ov_glReadBuffer(GLenum mode);
void ov_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);
void ov_glFlush(void);
void ov_glFinish(void);
}
#define glDrawBuffer ov_glDrawBuffer
#define glReadBuffer ov_glReadBuffer
#define glReadPixels ov_glReadPixels
#define glFlush ov_glFlush
#define glFinish ov_glFinish

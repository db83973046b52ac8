/*
 * Asks EGL or GLX, matching the wxWidgets canvas build, for the calling thread's current context.
 */
#include "ruvoGLCurrentContext.h"

#include <wx/setup.h>

#if wxUSE_GLCANVAS_EGL
#include <EGL/egl.h>
#else
#include <GL/glx.h>
#endif

void* ruvoGetCurrentGLContext()
{
#if wxUSE_GLCANVAS_EGL
  return reinterpret_cast<void*>(eglGetCurrentContext());
#else
  return reinterpret_cast<void*>(glXGetCurrentContext());
#endif
}

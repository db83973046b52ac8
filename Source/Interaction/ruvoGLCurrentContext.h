#ifndef ruvoGLCurrentContext_h
#define ruvoGLCurrentContext_h

// The OpenGL context current on this thread (an opaque handle, null when
// none), so a window can tell whether its own context is the current one.
// Kept apart from the VTK headers, whose OpenGL loader refuses the system
// OpenGL headers before it.
void* ruvoGetCurrentGLContext();

#endif

/*
 * Keeps one unowned, process-wide window pointer that starts as null.
 */
#include "ruvoGetFrame.h"

namespace {
wxWindow* g_Frame = nullptr;
}

wxWindow* ruvoGetFrame()
{
  return g_Frame;
}

void ruvoSetFrame(wxWindow* frame)
{
  g_Frame = frame;
}

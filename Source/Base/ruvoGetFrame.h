#ifndef ruvoGetFrame_h
#define ruvoGetFrame_h

class wxWindow;

// The process-wide main frame window: the default parent of new panels and
// dialogs. Null unless a windowed application sets it; a null parent makes
// the widget library create a window without one. Read on the interface
// thread without a lock.
wxWindow* ruvoGetFrame();

// Set by the windowed application once its main frame exists (null again
// when the frame goes away). The console tool never sets it.
void ruvoSetFrame(wxWindow* frame);

#endif

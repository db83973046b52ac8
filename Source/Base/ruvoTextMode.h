#ifndef ruvoTextMode_h
#define ruvoTextMode_h

// Process-wide choice between the console and the windowed interface. The
// console tool turns text mode on before anything runs; in text mode, or when
// no GUI has been started, nothing opens a box or dialog: errors are printed
// as the framed console block and the safe answer is taken.
void ruvoSetTextMode(bool on);
bool ruvoGetTextMode();

// Whether the widget library's GUI toolkit has been started in this
// process. The windowed application (and GUI tests) set it after the toolkit
// is initialised; the console tool never does.
void ruvoSetGUIStarted(bool started);
bool ruvoIsGUIAvailable();

// True when a modal box or dialog may be shown: not text mode, a GUI runs
// and the caller is the interface thread.
bool ruvoCanShowDialogs();

#endif

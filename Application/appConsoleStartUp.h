// What the console tool sets up before it reads its command line.
#ifndef appConsoleStartUp_h
#define appConsoleStartUp_h

// Makes the command-line logic manager the process-wide one, sends the log
// to standard error without time stamps, turns text mode on, installs the
// configuration-file writer of the mesh panel and registers
// the data-object factory, so that a document naming any data-object type
// restores. Opens no window and needs no display. Returns 0, or 1 (after
// logging why) when the factory cannot be registered.
int appConsoleStartUp();

#endif

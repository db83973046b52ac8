#ifndef ruvoRecordingFile_h
#define ruvoRecordingFile_h

#include <cstdio>

// A stdio stream that writes to `fd` and keeps the errno of its first failed
// write in `*firstError` (left 0 while none failed): stdio itself forgets why
// a buffered write failed, so a writer can say "No space left on device"
// rather than only that the file could not be written. Closing the stream
// closes `fd`. Null, with `fd` still open, when the stream cannot be made.
// `*firstError` must outlive the stream.
FILE* ruvoOpenRecordingFile(int fd, int* firstError);

#endif

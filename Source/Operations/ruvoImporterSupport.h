#ifndef ruvoImporterSupport_h
#define ruvoImporterSupport_h

// Helpers the file importers (and the VTK exporter) share: translated texts,
// the "I/O Error" and "Error" reports, the run of an importer that reads one
// file, the release of the nodes an importer made, and the small "vtk" file
// picture.

#include <functional>

class ruvoString;
class ruvoVME;
class wxString;

// The translation of a UTF-8 text.
wxString ruvoImporterTranslate(const char* text);

// A modal "I/O Error" box with the translated message, or the console error
// block when no box may open (test or text mode, no GUI).
void ruvoImporterReportIOError(const char* message, bool testMode);

// The modal box titled "Error" with the translated `message` when a box may
// open (not in text mode, GUI up, on the interface thread); otherwise the
// console error block with it.
void ruvoImporterShowErrorBox(const char* message);

// The report of a failed import: the translated `message` as a line on the
// console in test mode, otherwise ruvoImporterShowErrorBox.
void ruvoImporterShowError(const char* message, bool testMode);

// The run of a one-file importer: asks for the file (dialog in `folder`
// with `wildcard` and the translated `title`) when `file` is empty, then
// calls `import`. OP_RUN_OK when it gives 0; OP_RUN_CANCEL when no file was
// chosen or the import failed, the failure shown as "Unsupported file
// format" when a box may open.
int ruvoImporterRunOnFile(ruvoString& file,
                          const char* folder,
                          const char* wildcard,
                          const char* title,
                          bool testMode,
                          const std::function<int()>& import);

// Drops `owner`'s reference to `node` (a node it made; null is ignored);
// `output` no longer names it.
void ruvoImporterReleaseNode(ruvoVME* node, ruvoVME*& output, void* owner);

// The same, and `node` is set to null.
template<class T>
void ruvoImporterRelease(T*& node, ruvoVME*& output, void* owner)
{
  ruvoImporterReleaseNode(node, output, owner);
  node = nullptr;
}

// The icon of the VTK importer and exporter (XPM lines).
const char** ruvoVTKFileIcon();

#endif

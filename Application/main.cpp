// QuorvelCLI: maps CT density onto a finite-element mesh from the command line.
#include "QuorvelConfigurationXML.h"
#include "appCLIArguments.h"
#include "appCLILogic.h"
#include "ruvoInterruptCleanup.h"
#include "ruvoProcessMemory.h"
#include "ruvoSetLogicManager.h"
#include "ruvoTextMode.h"

#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>

namespace {
// The application object exists only for its name; its event loop never runs
// and the toolkit's own entry point is not used, so no window system starts.
class LocalApp : public wxApp
{
public:
  bool OnInit() override { return true; }
  int OnExit() override
  {
    CleanUp();
    return 0;
  }
};
} // namespace

int main(int argc, char** argv)
{
  // Before any other thread starts: an interrupted run removes its private
  // folders and the files beside its outputs, and exits with 128 + signal.
  ruvoInterruptCleanup::Install();
  ruvoProcessMemory::KeepFreedMemoryForReuse();
  auto* app = new LocalApp;
  wxApp::SetInstance(app);
  app->SetAppName("Quorvel");

  auto* logic = new appCLILogic;
  ruvoSetLogicManager(logic);

  auto* log = new wxLogStderr(stderr);
  wxLog::SetActiveTarget(log);
  wxLog::SetTimestamp(wxString());
  ruvoSetTextMode(true);
  QuorvelInstallConfigurationWriter();

  return appCommandLineMain(argc, argv);
}

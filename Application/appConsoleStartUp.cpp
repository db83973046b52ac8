#include "appConsoleStartUp.h"

#include "QuorvelConfigurationXML.h"
#include "appCLILogic.h"
#include "ruvoLog.h"
#include "ruvoSetLogicManager.h"
#include "ruvoTextMode.h"
#include "ruvoVMEFactory.h"

#include <wx/log.h>

#include <cstdio>

namespace {
const char* const kSource = "Application\\appConsoleStartUp";
} // namespace

int appConsoleStartUp()
{
  // Both live until the process ends: nodes may reach the logic manager and
  // the log until the very end.
  ruvoSetLogicManager(new appCLILogic);
  wxLog::SetActiveTarget(new wxLogStderr(stderr));
  wxLog::SetTimestamp(wxString());
  ruvoSetTextMode(true);
  QuorvelInstallConfigurationWriter();

  if (ruvoVMEFactory::Initialize() != 0) {
    ruvoLogError(kSource, 30, "Cannot register the data-object types.");
    return 1;
  }
  return 0;
}

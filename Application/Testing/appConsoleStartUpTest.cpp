// The console tool's start-up makes every data-object type known, so a
// document of any of them restores in a console run.
#include "appConsoleStartUp.h"
#include "../../Source/IO/Testing/ruvoIOTestSupport.h"
#include "../../Source/VME/Testing/ruvoVMEEveryTypeDocument.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEFactory.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

StoragePtr NewStorage(const std::string& url)
{
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

bool FactoryRegistered()
{
  const std::vector<ruvoObjectFactory*> all = ruvoObjectFactory::GetRegisteredFactories();
  return std::any_of(all.begin(), all.end(), [](ruvoObjectFactory* f) {
    return ruvoVMEFactory::SafeDownCast(f) != nullptr;
  });
}

TEST(appConsoleStartUp, ADocumentOfEveryTypeRestoresAfterTheStartUp)
{
  ::unsetenv("RUVO_AUTOLOAD_PATH");
  ruvoTestFolder folder;
  const std::string url = folder.File("scene.kdx");
  StoragePtr original = NewStorage(url);
  ruvoTestEveryType::Populate(original->GetRoot(), folder.Path());
  ASSERT_EQ(0, original->Store());

  // Without the start-up no factory knows the types: the restore fails by
  // name and restores nothing.
  if (!FactoryRegistered()) {
    ruvoTestLog log;
    StoragePtr early = NewStorage(url);
    EXPECT_NE(0, early->Restore());
    EXPECT_TRUE(log.Contains("\"ruvoVMEGroup\"")) << log.Text();
    EXPECT_EQ(0, early->GetRoot()->GetNumberOfChildren());
  }

  const bool textMode = ruvoGetTextMode();
  wxLog* target = wxLog::GetActiveTarget();
  ASSERT_EQ(0, appConsoleStartUp());
  EXPECT_TRUE(ruvoGetTextMode());
  EXPECT_TRUE(FactoryRegistered());
  {
    ruvoTestLog log;
    StoragePtr restored = NewStorage(url);
    EXPECT_EQ(0, restored->Restore()) << log.Text();
    ruvoTestEveryType::ExpectSameTree(original->GetRoot(), restored->GetRoot());
  }
  // The console's logic manager stays: it answers every request without
  // windows, as the tests of this program expect.
  delete wxLog::SetActiveTarget(target);
  ruvoSetTextMode(textMode);
}

} // namespace

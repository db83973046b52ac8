// A plug-in factory for the tests: it creates its own class and overrides
// the class name "ruvoTestShared", which the tests also register built in.
#include "ruvoObjectFactory.h"

namespace {
class ruvoTestPlugInObject : public ruvoObject
{
  ruvoObjectMacro(ruvoTestPlugInObject, ruvoObject);
};

ruvoObject* NewPlugInObject()
{
  return ruvoTestPlugInObject::New();
}

class ruvoTestPlugInFactory : public ruvoObjectFactory
{
  ruvoObjectMacro(ruvoTestPlugInFactory, ruvoObjectFactory);

public:
  const char* GetDescription() const override { return "Test plug-in factory"; }

protected:
  ruvoTestPlugInFactory()
  {
    RegisterNewObject("ruvoTestPlugInObject", "Plug-in object", &NewPlugInObject);
    RegisterOverride(
      "ruvoTestShared", "ruvoTestPlugInObject", "Plug-in override", true, &NewPlugInObject);
  }
};
} // namespace

extern "C" __attribute__((visibility("default"))) ruvoObjectFactory* ruvoLoad()
{
  return ruvoTestPlugInFactory::New();
}

#ifndef ruvoVMEFactory_h
#define ruvoVMEFactory_h

#include "ruvoObjectFactory.h"

#include <string>
#include <vector>

// The object factory of every data-object (node) type, the attributes data
// objects carry, the tag array and the two data-item kinds, so a storage
// document naming any of them restores. There is one instance, made on the
// first GetInstance and registered once with the object factory's list,
// which holds it until the factories are released at exit. The list of node
// type names is shared by the class. Registering needs no display: node
// pictures go to the picture factory only while the interface's pictures
// are in use.
class ruvoVMEFactory : public ruvoObjectFactory
{
public:
  ruvoObjectMacro(ruvoVMEFactory, ruvoObjectFactory);

  // The one instance, made and registered on the first call (safe under
  // concurrent first calls).
  static ruvoVMEFactory* GetInstance();
  // Registers the instance with the object factory at the first call; 0,
  // or 1 when no instance can be made. Later calls do nothing and return 0.
  static int Initialize();
  // The node type names registered so far, in registration order.
  static const std::vector<std::string>& GetVMENames();

  const char* GetDescription() const override { return "Factory for RUVO VMEs"; }

  // Registers a node type unless its name is already in the node type list
  // (the type then keeps its first registration).
  void RegisterNewVME(const char* typeName, const char* description, CreateFunction createFunction);

protected:
  ruvoVMEFactory();
  ~ruvoVMEFactory() override = default;
};

#endif

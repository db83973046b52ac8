/*
 * Gives the data-tree tests objects whose behaviour they can steer and count. ruvoTestNode shares
 * one transform with its output, so a pose set on the node shows up in the output's matrices, and
 * its public fields make initialization fail or count calls and destruction. ruvoTestRecorder
 * keeps a copy of the basic data of each event it gets. ruvoTestElement builds a tree in memory:
 * the store methods append children, and the restore methods read an element's own text or
 * children back. Tests that create these classes by name must first call
 * ruvoTestNodeFactory::Install.
 */
#ifndef ruvoVMETestNodes_h
#define ruvoVMETestNodes_h

// Small concrete nodes, observers and an in-memory storage document for the
// data-tree tests.

#include "ruvoAbsLogicManager.h"
#include "ruvoEventBase.h"
#include "ruvoMatrix.h"
#include "ruvoObjectFactory.h"
#include "ruvoObserver.h"
#include "ruvoSetLogicManager.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTestLogicManager.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"
#include "ruvoVMEOutputNULL.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A node whose pose is a plain transform shown by a null output.
class ruvoTestNode : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoTestNode, ruvoVME);

  void SetMatrix(const ruvoMatrix& matrix) override
  {
    // The output refers to this same transform, so it needs no separate update of its own.
    m_Pose->SetMatrix(matrix);
    Modified();
  }
  // Replaces the caller's contents rather than adding to them.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps = LocalTimes; }

  ruvoTransform* GetPose() const { return m_Pose; }
  void SetGuiName(const char* name) { m_GuiName = name; }
  void LogPrintout() { PrintToLog(); }

  std::vector<double> LocalTimes;
  // Any value other than 0 makes each initialization attempt fail until the test resets it.
  int FailInitialize = 0;
  int InitializeCalls = 0;
  int ShutdownCalls = 0;
  // The destructor writes through this pointer, so the counter has to outlive the node.
  int* DestroyedCounter = nullptr;

protected:
  ruvoTestNode()
  {
    m_Pose = ruvoTransform::New();
    // The node's own reference, given back in the destructor. It keeps m_Pose valid whatever
    // happens to the output, which a test may replace.
    m_Pose->Register(this);
    ruvoVMEOutputNULL* output = ruvoVMEOutputNULL::New();
    output->SetTransform(m_Pose);
    SetOutput(output);
  }
  ~ruvoTestNode() override
  {
    if (DestroyedCounter != nullptr) {
      ++*DestroyedCounter;
    }
    m_Pose->UnRegister(this);
  }
  int InternalInitialize() override
  {
    // Counted before the failure check, so failed attempts are included: one failure and one
    // success give 2.
    ++InitializeCalls;
    if (FailInitialize) {
      return 1;
    }
    return ruvoVME::InternalInitialize();
  }
  void InternalShutdown() override { ++ShutdownCalls; }

  ruvoTransform* m_Pose = nullptr;
};

// Another node class, for comparisons across classes.
class ruvoTestOtherNode : public ruvoTestNode
{
public:
  ruvoObjectMacro(ruvoTestOtherNode, ruvoTestNode);

protected:
  ruvoTestOtherNode() = default;
};

// A stand-in for the landmark cloud: it passes the class-name test and its
// landmarks are its children.
class ruvoTestLandmarkCloud : public ruvoTestNode
{
public:
  ruvoObjectMacro(ruvoTestLandmarkCloud, ruvoTestNode);

  static ruvoVME* Landmark(ruvoVME* cloud, int index)
  {
    // An index outside the children gives null instead of reaching GetChild. With two landmarks,
    // -1 and 2 both give null. The cloud itself must not be null.
    return index >= 0 && index < cloud->GetNumberOfChildren() ? cloud->GetChild(index) : nullptr;
  }

protected:
  ruvoTestLandmarkCloud() = default;
};

// ruvoObjectMacro's IsA cannot be extended, so the cloud's class test goes
// through a node that says it is one.
class ruvoTestCloudByName : public ruvoTestLandmarkCloud
{
public:
  static ruvoTestCloudByName* New()
  {
    ruvoTestCloudByName* o = new ruvoTestCloudByName;
    MarkHeapObject(o);
    return o;
  }
  // Overridden along with New and GetTypeName so that an instance made from this object is of this
  // class and not of its base.
  ruvoObject* NewObjectInstance() const override { return New(); }
  const char* GetTypeName() const override { return "ruvoTestCloudByName"; }
  bool IsA(const char* name) const override
  {
    // The null check protects strcmp only. A null name still goes on to the base class test.
    return (name != nullptr && std::strcmp(name, "ruvoVMELandmarkCloud") == 0) ||
           ruvoTestLandmarkCloud::IsA(name);
  }

protected:
  ruvoTestCloudByName() = default;
};

// Records the events that reach it.
class ruvoTestRecorder : public ruvoObserver
{
public:
  // Values are copied out because the tests' events are short-lived stack objects. Sender is kept
  // for comparing addresses and may no longer point to a live object.
  struct Record
  {
    int Id;
    int Channel;
    void* Sender;
  };
  void OnEvent(ruvoEventBase* event) override
  {
    Events.push_back({ event->GetId(), event->GetChannel(), event->GetSender() });
  }
  // Matches on the id alone, whatever the channel or sender.
  int Count(int id) const
  {
    int n = 0;
    for (const Record& r : Events) {
      n += r.Id == id ? 1 : 0;
    }
    return n;
  }
  std::vector<Record> Events;
};

// ---------------------------------------------------------------------------
// In-memory storage document

// One element: name, attributes, own text and child elements.
class ruvoTestElement : public ruvoStorageElement
{
public:
  ruvoTestElement(const char* name, ruvoTestElement* parent, ruvoStorage* storage)
    : ruvoStorageElement(parent, storage)
    , m_Name(name)
  {
    // Append and GetChildren dereference this list, so it has to exist before the element is used.
    m_Children = std::make_unique<ChildrenVector>();
  }

  const char* GetName() override { return m_Name.c_str(); }
  void SetAttribute(const char* name, const char* value) override
  {
    // A null value is stored as an empty string, so the attribute still counts as present.
    m_Attributes[name] = value != nullptr ? value : "";
  }
  bool GetAttribute(const char* name, ruvoString& value) override
  {
    auto it = m_Attributes.find(name);
    if (it == m_Attributes.end()) {
      // The caller's value is left untouched when the attribute is absent.
      return false;
    }
    value = it->second.c_str();
    return true;
  }
  void RemoveAttribute(const char* name) { m_Attributes.erase(name); }
  bool HasAttribute(const char* name) const { return m_Attributes.count(name) != 0; }
  std::string Attribute(const char* name) const
  {
    auto it = m_Attributes.find(name);
    // The marker lets a failed comparison tell a missing attribute from an empty one.
    return it != m_Attributes.end() ? it->second : std::string("<absent>");
  }

  int StoreText(const char* name, const char* text) override
  {
    // Adds a new child on each call, so storing the same name twice leaves two elements instead of
    // replacing the first.
    Append(name)->m_Text = text != nullptr ? text : "";
    return 0;
  }
  int StoreMatrix(const char* name, ruvoMatrix* matrix) override
  {
    ruvoTestElement* child = Append(name);
    for (int i = 0; i < 16; ++i) {
      // std::to_string writes six decimals, so 0.1234567 is read back as 0.123457. Tests should
      // use values that survive this.
      child->m_Text += std::to_string(matrix->GetElements()[i]) + " ";
    }
    child->SetAttribute("TimeStamp", std::to_string(matrix->GetTimeStamp()).c_str());
    return 0;
  }
  int StoreVectorN(const char* name,
                   const std::vector<ruvoString>& vector,
                   int numElements,
                   const char* itemName) override
  {
    ruvoTestElement* child = Append(name);
    // Stops at the shorter of the two lengths. Asking for 5 with 3 strings writes 3 children, and
    // restoring with 5 then returns 1.
    for (int i = 0; i < numElements && i < static_cast<int>(vector.size()); ++i) {
      child->StoreText(itemName, vector[static_cast<std::size_t>(i)].GetCStr());
    }
    return 0;
  }
  int StoreVectorN(const char*, const std::vector<int>&, int) override { return 0; }
  int StoreVectorN(const char*, const std::vector<double>&, int) override { return 0; }
  int StoreVectorN(const char*, const int*, int) override { return 0; }
  int StoreVectorN(const char*, const double*, int) override { return 0; }

  int RestoreMatrix(ruvoMatrix* matrix) override
  {
    std::vector<double> values;
    const char* p = m_Text.c_str();
    char* end = nullptr;
    for (int i = 0; i < 16; ++i) {
      // strtod skips leading spaces and leaves end just after the number, where the next pass
      // begins. If the text runs out it returns 0 and does not advance, so the remaining elements
      // become 0.
      values.push_back(std::strtod(p, &end));
      p = end;
    }
    for (int i = 0; i < 16; ++i) {
      matrix->GetElements()[i] = values[static_cast<std::size_t>(i)];
    }
    matrix->Modified();
    // Without the attribute, atof gets the marker text, finds no number and gives time 0.
    matrix->SetTimeStamp(std::atof(Attribute("TimeStamp").c_str()));
    return 0;
  }
  int RestoreVectorN(std::vector<ruvoString>& vector,
                     int numElements,
                     const char* itemName) override
  {
    vector.clear();
    for (ruvoStorageElement* child : *m_Children) {
      if (std::strcmp(child->GetName(), itemName) == 0) {
        vector.push_back(static_cast<ruvoTestElement*>(child)->m_Text.c_str());
      }
    }
    // A wrong count is reported as 1, but the vector has by then been filled with the matching
    // strings. Children with other names are skipped.
    return static_cast<int>(vector.size()) == numElements ? 0 : 1;
  }
  int RestoreVectorN(std::vector<int>&, int) override { return 1; }
  int RestoreVectorN(std::vector<double>&, int) override { return 1; }
  int RestoreVectorN(int*, int) override { return 1; }
  int RestoreVectorN(double*, int) override { return 1; }
  int RestoreText(ruvoString& text) override
  {
    text = m_Text.c_str();
    return 0;
  }
  using ruvoStorageElement::RestoreText;

  ruvoStorageElement* AppendChild(const char* name) override { return Append(name); }
  ChildrenVector& GetChildren() override { return *m_Children; }

  ruvoTestElement* Append(const char* name)
  {
    ruvoTestElement* child = new ruvoTestElement(name, this, m_Storage);
    m_Children->push_back(child);
    return child;
  }
  ruvoTestElement* Child(const char* name)
  {
    // The downcast relies on children being made by Append, which creates ruvoTestElement objects.
    // A null result stays null.
    return static_cast<ruvoTestElement*>(FindNestedElement(name));
  }
  // Keeps the order in which the children were stored and looks at direct children only.
  std::vector<ruvoTestElement*> ChildrenNamed(const char* name)
  {
    std::vector<ruvoTestElement*> list;
    for (ruvoStorageElement* child : *m_Children) {
      if (std::strcmp(child->GetName(), name) == 0) {
        list.push_back(static_cast<ruvoTestElement*>(child));
      }
    }
    return list;
  }

private:
  std::string m_Name;
  std::string m_Text;
  std::map<std::string, std::string> m_Attributes;
};

// The storage behind test elements: only its error code and upgrade flag
// are used.
class ruvoTestStorage : public ruvoStorage
{
public:
  ruvoObjectMacro(ruvoTestStorage, ruvoStorage);

  int ResolveInputURL(const char*, ruvoString&, ruvoObserver*) override { return 2; }
  int StoreToURL(const char*, const char*) override { return 1; }
  int ReleaseURL(const char*) override { return 0; }
  int InternalStore() override { return 1; }
  int InternalRestore() override { return 1; }
  int OpenDirectory(const char*) override { return 1; }

protected:
  ruvoTestStorage() = default;
};

// Registers the test classes with the object factory once.
class ruvoTestNodeFactory : public ruvoObjectFactory
{
public:
  static void Install()
  {
    // A local static is initialized on the first call only, so tests may each call Install without
    // registering the factory twice.
    static bool installed = [] {
      ruvoObjectFactory::Initialize();
      ruvoTestNodeFactory* factory = new ruvoTestNodeFactory;
      MarkHeapObject(factory);
      ruvoObjectFactory::RegisterFactory(factory);
      return true;
    }();
    (void)installed;
  }
  // The factory creates other classes by name and offers no copies of itself.
  ruvoObject* NewObjectInstance() const override { return nullptr; }
  const char* GetDescription() const override { return "data-tree test classes"; }

protected:
  ruvoTestNodeFactory()
  {
    // The casts give these creators a common return type, ruvoObject*.
    RegisterNewObject("ruvoTestNode", "Test Node", [] { return (ruvoObject*)ruvoTestNode::New(); });
    RegisterNewObject(
      "ruvoTestOtherNode", "Other Test Node", [] { return (ruvoObject*)ruvoTestOtherNode::New(); });
    RegisterNewObject(
      "ruvoTestCloudByName", "Test Cloud", [] { return (ruvoObject*)ruvoTestCloudByName::New(); });
    // Not a test class, but registered as well so that tag arrays can be created by name.
    RegisterNewObject("ruvoTagArray", "Tags", [] { return (ruvoObject*)ruvoTagArray::New(); });
  }
};

#endif

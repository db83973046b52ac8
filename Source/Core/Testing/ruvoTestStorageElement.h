#ifndef ruvoTestStorageElement_h
#define ruvoTestStorageElement_h

#include "ruvoStorageElement.h"
#include "ruvoString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// An in-memory storage element for tests of classes that store themselves:
// a name, attributes, a text and child elements, with the layout of the XML
// form (values in child elements, vectors of texts as item children). The
// element owns its children through the base class's list. Matrices and
// number vectors are not needed by these tests and report failure.
class ruvoTestStorageElement : public ruvoStorageElement
{
public:
  explicit ruvoTestStorageElement(const char* name, ruvoStorageElement* parent = nullptr)
    : ruvoStorageElement(parent, nullptr)
    , m_Name(name)
  {
  }

  const char* GetName() override { return m_Name.c_str(); }

  void SetAttribute(const char* name, const char* value) override
  {
    m_Attributes[name] = value != nullptr ? value : "";
  }
  bool GetAttribute(const char* name, ruvoString& value) override
  {
    auto found = m_Attributes.find(name);
    if (found == m_Attributes.end()) {
      return false;
    }
    value = found->second.c_str();
    return true;
  }
  bool HasAttribute(const char* name) const { return m_Attributes.count(name) != 0; }
  std::string Attribute(const char* name) const
  {
    auto found = m_Attributes.find(name);
    return found != m_Attributes.end() ? found->second : std::string();
  }
  void RemoveAttribute(const char* name) { m_Attributes.erase(name); }

  void SetText(const char* text) { m_Text = text; }
  const std::string& Text() const { return m_Text; }

  int StoreText(const char* name, const char* text) override
  {
    Append(name)->SetText(text != nullptr ? text : "");
    return 0;
  }
  int StoreMatrix(const char*, ruvoMatrix*) override { return 1; }
  int StoreVectorN(const char* name,
                   const std::vector<ruvoString>& vector,
                   int numElements,
                   const char* itemName) override
  {
    ruvoTestStorageElement* child = Append(name);
    for (int i = 0; i < numElements && i < static_cast<int>(vector.size()); ++i) {
      const char* text = vector[i].GetCStr();
      child->Append(itemName)->SetText(text != nullptr ? text : "");
    }
    return 0;
  }
  int StoreVectorN(const char*, const std::vector<int>&, int) override { return 1; }
  int StoreVectorN(const char*, const std::vector<double>&, int) override { return 1; }
  int StoreVectorN(const char*, const int*, int) override { return 1; }
  int StoreVectorN(const char*, const double*, int) override { return 1; }

  int RestoreMatrix(ruvoMatrix*) override { return 1; }
  // Like the XML form: the caller sizes the vector to the announced count,
  // and every child must be an item, as many as the vector holds.
  int RestoreVectorN(std::vector<ruvoString>& vector, int, const char* itemName) override
  {
    ChildrenVector& children = GetChildren();
    if (children.size() != vector.size()) {
      return 1;
    }
    for (size_t i = 0; i < children.size(); ++i) {
      if (ruvoString::Compare(children[i]->GetName(), itemName) != 0) {
        return 1;
      }
      vector[i] = static_cast<ruvoTestStorageElement*>(children[i])->Text().c_str();
    }
    return 0;
  }
  int RestoreVectorN(std::vector<int>&, int) override { return 1; }
  int RestoreVectorN(std::vector<double>&, int) override { return 1; }
  int RestoreVectorN(int*, int) override { return 1; }
  int RestoreVectorN(double*, int) override { return 1; }
  using ruvoStorageElement::RestoreVectorN;
  int RestoreText(ruvoString& text) override
  {
    text = m_Text.c_str();
    return 0;
  }
  using ruvoStorageElement::RestoreText;

  ruvoStorageElement* AppendChild(const char* name) override { return Append(name); }
  ChildrenVector& GetChildren() override
  {
    if (m_Children == nullptr) {
      m_Children = std::make_unique<ChildrenVector>();
    }
    return *m_Children;
  }

  ruvoTestStorageElement* Append(const char* name)
  {
    ruvoTestStorageElement* child = new ruvoTestStorageElement(name, this);
    GetChildren().push_back(child);
    return child;
  }
  ruvoTestStorageElement* Child(const char* name)
  {
    return static_cast<ruvoTestStorageElement*>(FindNestedElement(name));
  }
  // Removes (and deletes) the last child.
  void RemoveLastChild()
  {
    ChildrenVector& children = GetChildren();
    if (!children.empty()) {
      delete children.back();
      children.pop_back();
    }
  }

private:
  std::string m_Name;
  std::map<std::string, std::string> m_Attributes;
  std::string m_Text;
};

#endif

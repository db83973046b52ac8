#ifndef ruvoXMLElement_h
#define ruvoXMLElement_h

#include "ruvoStorageElement.h"

#include <xercesc/util/XercesDefs.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class ruvoXMLString;
class ruvoXMLStorage;

// The storage element over one element of an XML DOM document. Values are
// child elements holding one text node; only "Type", "NumberOfItems",
// "TimeStamp" and the SetAttribute family are XML attributes. Number lists
// are the values written "%.16g", each followed by a blank; a matrix is four
// lines of four such values plus its "TimeStamp" attribute. The DOM element
// belongs to the document that the storage is reading or writing; the
// element object may only be used while that document exists.
class ruvoXMLElement : public ruvoStorageElement
{
public:
  ruvoXMLElement(XERCES_CPP_NAMESPACE::DOMElement* element,
                 ruvoXMLElement* parent,
                 ruvoXMLStorage* storage);
  ~ruvoXMLElement() override;

  using ruvoStorageElement::RestoreMatrix;
  using ruvoStorageElement::RestoreText;
  using ruvoStorageElement::RestoreVectorN;

  const char* GetName() override;

  void SetAttribute(const char* name, const char* value) override;
  bool GetAttribute(const char* name, ruvoString& value) override;

  int StoreText(const char* name, const char* text) override;
  int StoreMatrix(const char* name, ruvoMatrix* matrix) override;
  int StoreVectorN(const char* name,
                   const std::vector<ruvoString>& vector,
                   int numElements,
                   const char* itemName) override;
  int StoreVectorN(const char* name, const std::vector<int>& vector, int numElements) override;
  int StoreVectorN(const char* name, const std::vector<double>& vector, int numElements) override;
  int StoreVectorN(const char* name, const int* vector, int numElements) override;
  int StoreVectorN(const char* name, const double* vector, int numElements) override;

  int RestoreMatrix(ruvoMatrix* matrix) override;
  int RestoreVectorN(std::vector<ruvoString>& vector,
                     int numElements,
                     const char* itemName) override;
  int RestoreVectorN(std::vector<int>& vector, int numElements) override;
  int RestoreVectorN(std::vector<double>& vector, int numElements) override;
  int RestoreVectorN(int* vector, int numElements) override;
  int RestoreVectorN(double* vector, int numElements) override;
  int RestoreText(ruvoString& text) override;

  ruvoStorageElement* AppendChild(const char* name) override;
  ChildrenVector& GetChildren() override;

  XERCES_CPP_NAMESPACE::DOMElement* GetXMLElement() const { return m_XMLElement; }

protected:
  ruvoXMLStorage* GetXMLStorage() const;
  // A new child element `name` holding one text node with `text`.
  XERCES_CPP_NAMESPACE::DOMElement* AppendTextChild(const char* name, const char* text);

  XERCES_CPP_NAMESPACE::DOMElement* m_XMLElement;
  std::unique_ptr<ruvoXMLString> m_Name;
};

#endif

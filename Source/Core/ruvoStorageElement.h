#ifndef ruvoStorageElement_h
#define ruvoStorageElement_h

#include "ruvoString.h"

#include <memory>
#include <vector>

class ruvoMatrix;
class ruvoObject;
class ruvoStorable;
class ruvoStorage;

// One element of a storage document, seen through typed store and restore
// operations. Store operations create a new child element named by their
// first argument and put the value into it; the restore operations without a
// name read this element's own content, those with a name find the first
// child of that name and restore its content. Objects are written with their
// class name in the attribute "Type" and re-created by that name through the
// object factory; vectors of objects carry "NumberOfItems".
//
// The element owns the element objects of its child list (created on first
// request); the document nodes belong to the document. Elements live only
// while their storage stores or restores a document. The concrete spelling
// of every value is the subclass's business (ruvoXMLElement).
class ruvoStorageElement
{
public:
  typedef std::vector<ruvoStorageElement*> ChildrenVector;

  ruvoStorageElement(ruvoStorageElement* parent, ruvoStorage* storage);
  // Deletes the child element objects.
  virtual ~ruvoStorageElement();

  ruvoStorageElement(const ruvoStorageElement&) = delete;
  ruvoStorageElement& operator=(const ruvoStorageElement&) = delete;

  // The element's name (owned by the element).
  virtual const char* GetName() = 0;

  // Attributes of this element; GetAttribute is false when it is absent.
  virtual void SetAttribute(const char* name, const char* value) = 0;
  virtual bool GetAttribute(const char* name, ruvoString& value) = 0;

  // Store operations: a new child element `name` holding the value; 0.
  virtual int StoreText(const char* name, const char* text) = 0;
  virtual int StoreMatrix(const char* name, ruvoMatrix* matrix) = 0;
  virtual int StoreVectorN(const char* name,
                           const std::vector<ruvoString>& vector,
                           int numElements,
                           const char* itemName) = 0;
  virtual int StoreVectorN(const char* name, const std::vector<int>& vector, int numElements) = 0;
  virtual int StoreVectorN(const char* name,
                           const std::vector<double>& vector,
                           int numElements) = 0;
  virtual int StoreVectorN(const char* name, const int* vector, int numElements) = 0;
  virtual int StoreVectorN(const char* name, const double* vector, int numElements) = 0;

  // Restore operations on this element's own content: 0, or 1 after a
  // warning when the content does not fit.
  virtual int RestoreMatrix(ruvoMatrix* matrix) = 0;
  virtual int RestoreVectorN(std::vector<ruvoString>& vector,
                             int numElements,
                             const char* itemName) = 0;
  virtual int RestoreVectorN(std::vector<int>& vector, int numElements) = 0;
  virtual int RestoreVectorN(std::vector<double>& vector, int numElements) = 0;
  virtual int RestoreVectorN(int* vector, int numElements) = 0;
  virtual int RestoreVectorN(double* vector, int numElements) = 0;
  // The own text as a new array (the caller delete[]s it); 0, or 1 with the
  // argument untouched.
  virtual int RestoreText(char*& text);
  virtual int RestoreText(ruvoString& text) = 0;

  // Vectors of objects: a child `name` with "NumberOfItems" and one item
  // element per non-null object. 0 success, 1 failure.
  virtual int StoreObjectVector(const char* name,
                                const std::vector<ruvoObject*>& objects,
                                const char* itemName = "Item");
  // Appends the objects made from the item children of `element` to
  // `objects` (the caller owns one reference of each). 1 when an item could
  // not be restored (the storage's error code is then 2) or the count is
  // wrong.
  virtual int RestoreObjectVector(ruvoStorageElement* element,
                                  std::vector<ruvoObject*>& objects,
                                  const char* itemName = "Item");
  virtual int RestoreObjectVector(const char* name,
                                  std::vector<ruvoObject*>& objects,
                                  const char* itemName = "Item");

  // Child elements: a new last child, the first child of a name (null when
  // none), the whole list (elements only, document order, made once and
  // kept), and every child of a name (true when at least one).
  virtual ruvoStorageElement* AppendChild(const char* name) = 0;
  virtual ruvoStorageElement* FindNestedElement(const char* name);
  virtual ChildrenVector& GetChildren() = 0;
  virtual bool GetNestedElementsByName(const char* name, std::vector<ruvoStorageElement*>& list);

  // Numbers as child texts or attributes, written "%.16g" in the C locale.
  int StoreInteger(const char* name, int value);
  int StoreDouble(const char* name, double value);
  void SetAttributeAsInteger(const char* name, int value);
  void SetAttributeAsDouble(const char* name, double value);
  // True when present and (for integers) within the int range after
  // truncation toward zero; the output is untouched otherwise.
  bool GetAttributeAsInteger(const char* name, int& value);
  bool GetAttributeAsDouble(const char* name, double& value);

  // Restores of the child `name`: 1 after a warning when it is missing (or
  // an integer is out of range), the output untouched.
  int RestoreText(const char* name, ruvoString& text);
  int RestoreInteger(const char* name, int& value);
  int RestoreDouble(const char* name, double& value);
  int RestoreMatrix(const char* name, ruvoMatrix* matrix);
  int RestoreVectorN(const char* name, std::vector<int>& vector, int numElements);
  int RestoreVectorN(const char* name, std::vector<double>& vector, int numElements);
  int RestoreVectorN(const char* name,
                     std::vector<ruvoString>& vector,
                     int numElements,
                     const char* itemName);
  int RestoreVectorN(const char* name, int* vector, int numElements);
  int RestoreVectorN(const char* name, double* vector, int numElements);

  // A single object in a new child `name` with "Type" = typeName. Returns the
  // child, or null when the object is not storable or its store failed.
  ruvoStorageElement* StoreObject(const char* name, ruvoStorable* object, const char* typeName);
  // The same for a framework object that implements ruvoStorable, with its
  // class name as type.
  ruvoStorageElement* StoreObject(const char* name, ruvoObject* object);
  // Restores `object` from the child `name`; 1 (silently) when it is missing.
  int RestoreObject(const char* name, ruvoStorable* object);
  // Creates, through the object factory, the object this element describes
  // and restores it; null on failure. The caller owns the new object.
  ruvoObject* RestoreObject();

  // The class name to create for the type attribute `attributeName` of this
  // element while the storage upgrades an older document (writes upgraded
  // names back into the document).
  ruvoString UpgradeTypeName(const char* attributeName);

  ruvoStorage* GetStorage() const { return m_Storage; }
  ruvoStorageElement* GetParent() const { return m_Parent; }

  // Checked text-to-number conversions of the storage format: the C
  // locale, leading blanks skipped, like atof (0 for a text that is no
  // number). ParseInteger truncates toward zero and is false for values
  // outside the int range (NaN included).
  static double ParseDouble(const char* text);
  static bool ParseInteger(const char* text, int& value);

protected:
  ruvoStorage* m_Storage;
  ruvoStorageElement* m_Parent;
  // Child element objects, owned (deleted with the element); null until
  // the list is made.
  std::unique_ptr<ChildrenVector> m_Children;
};

#endif

#ifndef qxuKDXDocument_h
#define qxuKDXDocument_h

#include "ruvoStorable.h"
#include "ruvoUtility.h"

class ruvoVMERoot;

// Document object of a tree storage: stores the root as the element "Root"
// under the document's top element and restores it from there (shutting the
// root down first and initialising the restored tree). The root is not
// owned.
class qxuKDXDocument
  : public ruvoUtility
  , public ruvoStorable
{
public:
  explicit qxuKDXDocument(ruvoVMERoot* root);
  virtual ~qxuKDXDocument();

  qxuKDXDocument(const qxuKDXDocument&) = delete;
  qxuKDXDocument& operator=(const qxuKDXDocument&) = delete;

  // 0 when "Root" was written, 1 otherwise.
  int InternalStore(ruvoStorageElement* element) override;
  // 1 when "Root" is missing or fails to restore (the root stays shut
  // down), else the result of initialising the restored tree. Nodes of a
  // type no factory knows are left out with the links that name them; the
  // storage's error code 2 reports that.
  int InternalRestore(ruvoStorageElement* element) override;

  ruvoVMERoot* GetRoot() const { return m_Root; }

protected:
  ruvoVMERoot* m_Root;
};

#endif

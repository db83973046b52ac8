#ifndef qxaMaterialTestSupport_h
#define qxaMaterialTestSupport_h

// Storage round trips of the material attributes: a document that writes
// one attribute as the object child "Material" (with its class name as
// "Type") and re-creates it by that name through the data-object factory.

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterial.h"
#include "qxaVolumeMaterial.h"
#include "ruvoObjectFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The storage test classes; the attribute types themselves come from the
// data-object factory, registered for every test.
inline void qxaTestRegisterMaterials()
{
  ruvoTestRegisterStorageClasses();
}

class qxaMaterialStorageTest : public ruvoStorageTest
{
protected:
  void SetUp() override
  {
    qxaTestRegisterMaterials();
    ruvoStorageTest::SetUp();
  }

  // Writes the attribute into the document; returns the file's text.
  std::string StoreMaterial(ruvoAttribute* material)
  {
    return Write([material](ruvoStorageElement* e) {
      EXPECT_NE(nullptr, e->StoreObject("Material", material));
    });
  }

  // Names of the children of the stored "Material" element, in order.
  std::vector<std::string> StoredKeys()
  {
    std::vector<std::string> names;
    EXPECT_EQ(0, Read([&names](ruvoStorageElement* e) {
                ruvoStorageElement* material = e->FindNestedElement("Material");
                ASSERT_NE(nullptr, material);
                for (ruvoStorageElement* child : material->GetChildren()) {
                  names.push_back(child->GetName());
                }
              }));
    return names;
  }

  // Re-creates the stored attribute by its type name (null on failure);
  // the caller deletes it.
  template<class T>
  T* RestoreMaterial()
  {
    ruvoObject* object = nullptr;
    EXPECT_EQ(0, Read([&object](ruvoStorageElement* e) {
                ruvoStorageElement* material = e->FindNestedElement("Material");
                ASSERT_NE(nullptr, material);
                object = material->RestoreObject();
              }));
    T* material = T::SafeDownCast(object);
    if (material == nullptr && object != nullptr) {
      object->Delete();
    }
    return material;
  }

  // Restores `material` from a document whose "Material" element holds `body`;
  // returns the material's restore result.
  int RestoreFromBody(ruvoAttribute* material, const std::string& body)
  {
    int result = -1;
    EXPECT_EQ(0, ReadBody("<Material>" + body + "</Material>", [&](ruvoStorageElement* e) {
                ruvoStorageElement* element = e->FindNestedElement("Material");
                ASSERT_NE(nullptr, element);
                result = material->Restore(element);
              }));
    return result;
  }
};

#endif

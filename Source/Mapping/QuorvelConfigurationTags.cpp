/*
 * Carries a configuration record on a node as tags, one per entry of the record's field table plus
 * a flag tag. Storing goes field by field through QuorvelSetConfigurationTag and sets the flag
 * last, while loading is handed to ruvoVMEMesh.
 */
#include "QuorvelConfigurationTags.h"

#include "QuorvelConfiguration.h"
#include "ruvoString.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVME.h"
#include "ruvoVMEMesh.h"

#include <locale>
#include <sstream>
#include <string>

namespace {

const char kFlagTag[] = "QVL_CONFIG_TAG";

std::string TagName(const char* key)
{
  // A null key gives the bare prefix instead of constructing a string from a null pointer.
  return std::string("qvlConf_") + (key != nullptr ? key : "");
}

} // namespace

void QuorvelSetConfigurationTag(ruvoVME* node, const char* key, double value)
{
  if (node == nullptr) {
    return;
  }
  ruvoTagArray* tags = node->GetTagArray();
  if (tags == nullptr) {
    return;
  }
  std::string name = TagName(key);
  // "%.16g" in the C locale.
  std::ostringstream text;
  // Keeps the decimal point whatever the global locale, so the text does not depend on the user's
  // settings.
  text.imbue(std::locale::classic());
  text.precision(16);
  text << value;
  ruvoTagItem item;
  item.SetName(name.c_str());
  item.SetNumberOfComponents(1);
  item.SetValue(text.str().c_str(), 0);
  item.SetType(RUVO_NUMERIC_TAG);
  // The old tag is removed whole, so none of its type or components remain.
  if (tags->IsTagPresent(name.c_str())) {
    tags->DeleteTag(name.c_str());
  }
  tags->SetTag(item);
}

void QuorvelStoreConfigurationTags(ruvoVME* node, const QuorvelConfiguration& config)
{
  if (node == nullptr || node->GetTagArray() == nullptr) {
    return;
  }
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    QuorvelSetConfigurationTag(node, fields[i].name, QuorvelGetField(config, fields[i]));
  }
  ruvoTagArray* tags = node->GetTagArray();
  // An existing flag tag is left as it is.
  if (!tags->IsTagPresent(kFlagTag)) {
    tags->SetTag(kFlagTag, "true", RUVO_MISSING_TAG);
  }
}

double QuorvelGetConfigurationTag(ruvoVME* node, const char* key)
{
  if (node == nullptr) {
    return -1;
  }
  ruvoTagArray* tags = node->GetTagArray();
  const ruvoTagItem* item = tags != nullptr ? tags->GetTag(TagName(key).c_str()) : nullptr;
  // A stored -1 looks the same as a missing tag.
  return item != nullptr ? item->GetValueAsDouble(0) : -1;
}

bool QuorvelLoadConfigurationTags(ruvoVME* node, QuorvelConfiguration& config)
{
  return ruvoVMEMesh::LoadConfigurationTags(node, config);
}

#ifndef QuorvelConfigurationTags_h
#define QuorvelConfigurationTags_h

struct QuorvelConfiguration;
class ruvoVME;

// The configuration carried by a node as tags: one NUMERIC tag
// "qvlConf_<member>" per member and the flag tag "QVL_CONFIG_TAG".

// Replaces tag "qvlConf_" + key by a NUMERIC tag holding `value`.
void QuorvelSetConfigurationTag(ruvoVME* node, const char* key, double value);
// Writes the 38 member tags, then the flag tag when it is not there yet.
void QuorvelStoreConfigurationTags(ruvoVME* node, const QuorvelConfiguration& config);
// Value of tag "qvlConf_" + key; -1 when the node has no such tag.
double QuorvelGetConfigurationTag(ruvoVME* node, const char* key);
// False (record untouched) without a node or flag tag; else every member is
// set from its tag (a missing tag gives -1) and the result is true.
bool QuorvelLoadConfigurationTags(ruvoVME* node, QuorvelConfiguration& config);

#endif

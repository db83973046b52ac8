#ifndef ruvoMetaImageCheck_h
#define ruvoMetaImageCheck_h

// The structural check of a MetaImage file (".mha"/".mhd") made before
// ITK's MetaIO sees it: that parser trusts what the header says and
// overruns its buffers on malformed headers. The header is "Key = Value"
// lines of printable text up to and including ElementDataFile, the last
// header key. Known keys are checked by value: ObjectType Image, NDims 1 to
// 3 given before the keys sized by it, DimSize of NDims positive integers,
// spacing, size, origin, centre and orientation counts matching NDims
// (NDims x NDims for the matrix) with finite numbers, a scalar MET_ element
// type, 1 to 4 channels, binary data, flags True or False, each key (and
// each group of synonyms) at most once. Other keys are free text fields
// (they become tags). The data are LOCAL (following the header) or one
// plain file beside the header; uncompressed data must be exactly as long
// as the header announces (at least as long with HeaderSize -1, the data at
// the end of the file); compressed data need CompressedDataSize within the
// file and an announced size deflate can reach from it.

#include <cstddef>
#include <string>

// 0 when the file may be handed to ITK; 1 with `reason` telling what is
// wrong.
int ruvoCheckMetaImageFile(const char* fileName, std::string& reason);

#endif

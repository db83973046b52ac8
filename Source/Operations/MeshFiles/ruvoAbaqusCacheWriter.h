#ifndef ruvoAbaqusCacheWriter_h
#define ruvoAbaqusCacheWriter_h

#include "ruvoAbaqusRecords.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ruvoCacheLineWriter;
class ruvoMeshReaderCache;

// Writes what the parse of an Abaqus input file holds into the reader
// cache that ruvoVMEMeshAnsysTextImporter reads back: the node lines (as
// the parse reads them), and at the end of the file the elements files of
// every part, with the materials their solid sections give, and the
// materials file. The checks that need the whole part are made here: no
// node number repeats, every node an element names is defined, no element
// number repeats, a part's elements have a material each or none has one.
// The cache and the reports belong to the caller.
class ruvoAbaqusCacheWriter
{
public:
  // `message` at `line` of the file (-1: the reader's current line).
  using Report = std::function<void(const std::string& message, int line)>;

  ruvoAbaqusCacheWriter(ruvoMeshReaderCache& cache, Report error, Report warning);

  // One line of a nodes cache file.
  static void WriteNodeLine(ruvoCacheLineWriter& out, int id, const double xyz[3]);

  // The elements files of every part (their names go into the parts);
  // `materials`: the index of each material by name. 0 success, 1 failure
  // (reported).
  int WriteElements(std::vector<ruvoAbaqusRecords::PartRecord>& parts,
                    const std::map<std::string, int>& materials);
  // The materials file `fileName`. 0 success, 1 failure (reported).
  int WriteMaterials(const std::string& fileName,
                     const std::vector<ruvoAbaqusRecords::MaterialRecord>& materials);

  // Closes `file` (null: nothing to close) and tells whether everything was
  // written.
  static bool CloseChecked(FILE*& file);

private:
  int WritePart(ruvoAbaqusRecords::PartRecord& part,
                int index,
                const std::map<std::string, int>& materials);

  ruvoMeshReaderCache& m_Cache;
  Report m_Error;
  Report m_Warning;
};

#endif

#ifndef ruvoOpImporterAbaqusFile_h
#define ruvoOpImporterAbaqusFile_h

#include "ruvoAbaqusDataLines.h"
#include "ruvoAbaqusRecords.h"
#include "ruvoAutoPointer.h"
#include "ruvoOp.h"
#include "ruvoString.h"
#include "ruvoTextFileReaderHelper.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ruvoAbaqusKeyword;
class ruvoEventBase;
class ruvoMatrix;
class ruvoMeshReaderCache;
class ruvoVMEMesh;
class vtkUnstructuredGrid;

// Importer of Abaqus input files (".inp"): parts with their nodes, solid
// elements, element sets and solid sections, the materials, and the
// instances of the assembly with their placement. One pass over the file
// writes a private reader cache (nodes and elements of every part, the
// materials); every part with elements is then read back through
// ruvoVMEMeshAnsysTextImporter and becomes one ruvoVMEMesh under the input
// node, named after the file's base name ("femur", or "femur-BONE" for a
// named part). A part placed by several instances gives one mesh per
// instance, in file order ("femur-BONE-BONE-1", ...). The placement of an
// instance becomes the absolute pose of its mesh; node coordinates stay as
// the part defines them. A part that no instance of the assembly places
// keeps its own coordinates, with a warning. Every mesh carries the element
// type names as read (ruvoAbaqusElementTypes) for the Abaqus writer. The
// operation's output stays null; the input node owns the meshes.
//
// Keyword lines are read by keyword and parameter name (blanks and case do
// not matter, "**" lines are comments). Only three-dimensional continuum
// elements are read (C3D*, DC3D*, AC3D*, F3D*); other element blocks are
// passed over with a warning. Materials take their density and isotropic
// elasticity in either order. Errors name the file and the line: malformed
// or unbounded data (node and element numbers are integers from 1 to
// INT_MAX, node numbers of elements integers within int), an element naming
// an undefined node, a section naming an undefined material, an instance
// placement that is not finite, an instance of a part that is not defined,
// a line holding a NUL byte (logged by ruvoTextFileReaderHelper, which then
// stops reading). What would place nodes or elements that are not read
// is refused by keyword: *INCLUDE, the generators (*NGEN, *NFILL, *NCOPY,
// *NMAP, *ELGEN, *ELCOPY), *SYSTEM with a local system and *NODE with
// SYSTEM= other than R. A part may mix
// element node counts (several *Element blocks): its mesh holds every
// element in file order.
//
// The keyword grammar is here. The fields of lines are scanned by
// ruvoAbaqusFields, keyword lines read by ruvoAbaqusKeyword, the data lines
// of nodes and elements parsed in blocks on the worker threads by
// ruvoAbaqusDataLines, and the cache files written by ruvoAbaqusCacheWriter.
class ruvoOpImporterAbaqusFile
  : public ruvoTextFileReaderHelper
  , public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterAbaqusFile, ruvoOp);

  // What the parse holds (ruvoAbaqusRecords).
  template<class T>
  using List = ruvoAbaqusRecords::List<T>;
  using ElementRecord = ruvoAbaqusRecords::ElementRecord;
  using RangeRecord = ruvoAbaqusRecords::RangeRecord;
  using ElementSetRecord = ruvoAbaqusRecords::ElementSetRecord;
  using SectionRecord = ruvoAbaqusRecords::SectionRecord;
  using PartRecord = ruvoAbaqusRecords::PartRecord;
  using InstanceRecord = ruvoAbaqusRecords::InstanceRecord;
  using MaterialRecord = ruvoAbaqusRecords::MaterialRecord;

  explicit ruvoOpImporterAbaqusFile(const char* label = "AbaqusImporter");
  ~ruvoOpImporterAbaqusFile() override;

  // OK (4) imports and stops with OP_RUN_OK; Cancel (16) stops with
  // OP_RUN_CANCEL; everything else goes to the listener.
  void OnEvent(ruvoEventBase* event) override;
  // A new importer with the same label.
  ruvoOp* Copy() override;
  // Asks for a file; an existing one is imported. Reports OP_RUN_OK, or
  // OP_RUN_CANCEL when no file was chosen.
  void OpRun() override;

  // The file to import (null empties it); also set directly.
  void SetFileName(const char* name) { m_FileName = name ? name : ""; }
  const char* GetFileName() const { return m_FileName.GetCStr(); }

  // Parses the file and attaches one mesh per part with elements under the
  // input node. 0 on success; 1 when the cache cannot be made, the file
  // cannot be read or holds malformed data, no part has solid elements, or
  // any part fails (the other parts are still attached).
  int Import();

  // The mesh made last by Import (held), or null.
  ruvoVMEMesh* GetLastMesh() { return m_LastMesh; }

  // Parent folder of the private cache folders; the per-user "Data" folder
  // unless set (tests point it elsewhere).
  void SetCacheDataFolder(const std::string& folder) { m_CacheDataFolder = folder; }
  const std::string& GetCacheDataFolder() const { return m_CacheDataFolder; }

  // What the last parse held.
  const std::vector<PartRecord>& GetParts() const { return m_Parts; }
  const std::vector<InstanceRecord>& GetInstances() const { return m_Instances; }
  const std::vector<MaterialRecord>& GetMaterials() const { return m_Materials; }

  // The pose of a rotation by `angle` degrees, right-handed, about the line
  // through `a` in the direction b - a (row-major, 16 values).
  static void AxisRotationMatrix(const double a[3],
                                 const double b[3],
                                 double angle,
                                 double pose[16]);
  static void AxisRotationMatrix(const double a[3],
                                 const double b[3],
                                 double angle,
                                 ruvoMatrix& pose);

  // The file to import.
  ruvoString m_FileName;

protected:
  using Keyword = ruvoAbaqusKeyword;

  // The one pass over the file; 0 success, 1 failure (logged).
  int ParseAbaqusFile(ruvoString fileName);
  // Hands a keyword line (`line`: its first line) to the handler of its
  // keyword; other keywords are passed over. 0 success, 1 failure (logged).
  int HandleKeyword(const Keyword& keyword, int line);
  // index -1: a new part named `name`; an existing index: that part
  // (renamed when `name` is not empty). Returns the part index, or -1.
  int SelectPart(const std::string& name, int index);
  // Index of the element set `name` of the current part, added (defined on
  // `line`) when it is new.
  int ElementSetOf(const std::string& name, int line);

  // The keyword handlers. Each starts on its keyword line (`line`) and
  // stops before the first line it does not use: the reader's next line,
  // or the line left in m_Line (m_PendingLine set). The data lines of
  // *NODE and *ELEMENT are read by ruvoAbaqusDataLines. 0 success, 1
  // malformed data or a file that cannot be written (logged).
  int ParsePart(const Keyword& keyword, int line);
  int ParseEndPart(const Keyword& keyword, int line);
  int ParseAssembly(const Keyword& keyword, int line);
  // Passes a system that is the global one (no data line, or one that puts
  // the local axes on the global ones); refuses any other.
  int ParseSystem(const Keyword& keyword, int line);
  // Translation line, then the optional rotation line.
  int ParseInstance(const Keyword& keyword, int line);
  int ParseNodes(const Keyword& keyword, int line);
  int ParseElements(const Keyword& keyword, int line);
  // Element numbers, "first, last[, increment]" lines with GENERATE, or
  // names of sets already defined.
  int ParseElementSet(const Keyword& keyword, int line);
  int ParseSolidSection(const Keyword& keyword, int line);
  int ParseMaterial(const Keyword& keyword, int line);
  int ParseDensity(const Keyword& keyword, int line);
  // TYPE empty, ISO or ISOTROPIC is read; other types are warned about.
  int ParseElastic(const Keyword& keyword, int line);

  // Every instance names a part of the file; 0, or 1 (reported).
  int CheckInstances();
  // Attaches a mesh of `grid` named `name` under the input node, with the
  // element types `types`, at the placement of `instance` (null: none).
  void AttachMesh(vtkUnstructuredGrid* grid,
                  const std::string& name,
                  const std::vector<ruvoAbaqusElementTypes::Run>& types,
                  const InstanceRecord* instance);

  // Skips the rest of a block's data lines, logging `warning` once at the
  // first of them unless `warned`; 0, or 1 on a malformed line.
  int SkipFurtherDataLines(bool warned, const std::string& warning);

  // The parser of the data lines of *NODE and *ELEMENT blocks over this
  // reader, reporting through ReportError; TakeEnd takes where it ended.
  ruvoAbaqusDataLines DataLines();
  void TakeEnd(ruvoAbaqusDataLines::End end);
  // Reads the next line (upper-cased) unless one is pending; false at the
  // end of the file.
  bool NextLine();
  // Reads the next data line of a block: comments and blank lines are
  // skipped. 1: a data line is in m_Line; 0: a keyword line or the end of
  // the file is (pending); -1: a malformed line (logged).
  int NextDataLine();

  // "file:line: message"; line -1: the current line.
  std::string Located(const std::string& message, int line) const;
  void ReportError(const std::string& message, int line = -1);
  void ReportWarning(const std::string& message, int line = -1);

  void ResetParse();

  ruvoAutoPointer<ruvoVMEMesh> m_LastMesh;
  std::string m_CacheDataFolder;
  std::unique_ptr<ruvoMeshReaderCache> m_Cache;
  std::map<std::string, int> m_MaterialMap;
  int m_NextMaterialIndex = 1;
  std::vector<MaterialRecord> m_Materials;
  // Index in m_Materials of the material being defined, or -1.
  int m_CurrentMaterial = -1;
  std::vector<PartRecord> m_Parts;
  int m_CurrentPart = 0;
  std::vector<InstanceRecord> m_Instances;
  // Set when the file has an *ASSEMBLY.
  bool m_HasAssembly = false;
  bool m_PendingLine = false;
  bool m_EndOfFile = false;
  // Set when the file to parse could not be opened.
  bool m_FileNotOpened = false;
  FILE* m_NodeFile = nullptr;
  FILE* m_PartNodeFile = nullptr;
  std::string m_MaterialsFileName;
};

#endif

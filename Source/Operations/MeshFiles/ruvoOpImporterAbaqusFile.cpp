/*
 * Imports an Abaqus input file and attaches one mesh under the input node for each placed part.
 * Import has ParseAbaqusFile run through the text once: nodes go straight to cache files, while
 * elements, sets, sections, materials and instances are gathered in records and written to the
 * cache at the end. Import then reads each part back through the Ansys text reader and passes the
 * grid to AttachMesh. The keyword handlers share m_Line, m_PendingLine and m_EndOfFile, and return
 * 0 to go on or 1 to stop the import. m_Parts[0] holds whatever stands outside a *PART block.
 */
#include "ruvoOpImporterAbaqusFile.h"

#include "ruvoAbaqusCacheWriter.h"
#include "ruvoAbaqusDataLines.h"
#include "ruvoAbaqusElementTypes.h"
#include "ruvoAbaqusFields.h"
#include "ruvoAbaqusKeyword.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoScan.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unistd.h>

using ruvoAbaqusElementTypes::SolidNodeCount;
using ruvoAbaqusFields::Compact;
using ruvoAbaqusFields::DataFields;
using ruvoAbaqusFields::IsCommentOrBlank;
using ruvoAbaqusFields::IsKeywordLine;
using ruvoAbaqusFields::ParseDouble;
using ruvoAbaqusFields::ParseInt;

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterAbaqusFile";

// The English text is the lookup key, so rewording it at a call loses its translation; wxWidgets
// then gives back the text itself.
wxString Translated(const char* text)
{
  return wxGetTranslation(wxString::FromUTF8(text));
}

// A count of 0 does not get here: ParseElements has by then skipped the type as not solid. Its
// error text repeats this list of counts, so the two have to change together.
bool IsSupportedNodeCount(int count)
{
  return count == 4 || count == 6 || count == 8 || count == 10 || count == 15 || count == 20;
}

// Keywords that belong to a material definition: they do not end it.
bool IsMaterialOption(const std::string& name)
{
  // The names are compared as exact text with the parsed keyword, so they stand here in upper case
  // and without spaces. If an option were missing, it would end the material, and a *DENSITY or
  // *ELASTIC after it would be skipped as outside a material definition.
  static const char* const options[] = { "*DENSITY",
                                         "*ELASTIC",
                                         "*EXPANSION",
                                         "*CONDUCTIVITY",
                                         "*SPECIFICHEAT",
                                         "*PLASTIC",
                                         "*CYCLICHARDENING",
                                         "*CREEP",
                                         "*HYPERELASTIC",
                                         "*HYPERFOAM",
                                         "*DAMPING",
                                         "*DEFORMATIONPLASTICITY",
                                         "*USERMATERIAL",
                                         "*DEPVAR",
                                         "*ELECTRICALCONDUCTIVITY",
                                         "*MAGNETICPERMEABILITY",
                                         "*FLUIDCONSTANTS",
                                         "*SPECIFICGASCONSTANT",
                                         "*VISCOELASTIC",
                                         "*VISCOPLASTIC",
                                         "*NOANALYSIS",
                                         "*LATENTHEAT",
                                         "*FAILCRITERIA" };
  for (const char* option : options) {
    if (name == option) {
      return true;
    }
  }
  return false;
}

} // namespace

ruvoOpImporterAbaqusFile::ruvoOpImporterAbaqusFile(const char* label)
  : ruvoOp(label)
{
  Init();
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterAbaqusFile::~ruvoOpImporterAbaqusFile()
{
  // The parse closes the node files through CloseChecked, where a failed write counts as an error.
  // Here a stream still set is just closed, with no report.
  CloseFile();
  if (m_NodeFile) {
    std::fclose(m_NodeFile);
  }
  if (m_PartNodeFile) {
    std::fclose(m_PartNodeFile);
  }
}

// The label is all that passes to the new operation. The file name, the input node and the records
// of a parse stay behind.
ruvoOp* ruvoOpImporterAbaqusFile::Copy()
{
  return new ruvoOpImporterAbaqusFile(m_Label.GetCStr());
}

void ruvoOpImporterAbaqusFile::OnEvent(ruvoEventBase* event)
{
  if (!event) {
    return;
  }
  switch (event->GetId()) {
    case wxOK:
      Import();
      OpStop(OP_RUN_OK);
      break;
    case wxCANCEL:
      OpStop(OP_RUN_CANCEL);
      break;
    default:
      SendToListener(event);
      break;
  }
}

void ruvoOpImporterAbaqusFile::OpRun()
{
  const std::string wildcard = "inp files (*.inp)|*.inp";
  m_FileName = "";
  const std::string chosen =
    ruvoGetOpenFile("", wildcard.c_str(), Translated("Open File").utf8_string().c_str());
  // The result stays at cancel when the dialog gives no name or the chosen path does not exist.
  // Import is not run in either case, and m_FileName is left empty.
  int result = OP_RUN_CANCEL;
  if (!chosen.empty() && access(chosen.c_str(), F_OK) == 0) {
    m_FileName = chosen;
    Import();
    result = OP_RUN_OK;
  }
  OpStop(result);
}

// Gives the message the form file:line: text, as in "beam.inp:12: *ELEMENT without TYPE". A
// negative line stands for the line read last, which suits faults in a data line; faults of a
// keyword pass their own line, as reading may have moved on.
std::string ruvoOpImporterAbaqusFile::Located(const std::string& message, int line) const
{
  const int at = line < 0 ? GetLineNumber() : line;
  return std::string(m_FileName.GetCStr()) + ":" + std::to_string(at) + ": " + message;
}

// Logging does not end the parse: the caller has to return a failure as well.
void ruvoOpImporterAbaqusFile::ReportError(const std::string& message, int line)
{
  // After a line that could not be read the file reads as ended there:
  // what that cuts short is no fault of its own.
  if (GetLineRefused()) {
    return;
  }
  ruvoLogError(kSource, 220, Located(message, line).c_str());
}

// Unlike an error, a warning is still logged after a line that could not be read, and the parse
// goes on after it.
void ruvoOpImporterAbaqusFile::ReportWarning(const std::string& message, int line)
{
  ruvoLogWarning(kSource, 230, Located(message, line).c_str());
}

// Must run before each parse: ParseAbaqusFile relies on m_Parts being empty, so that the part it
// adds first gets index 0. Material indices count from 1, while m_CurrentMaterial is a position in
// m_Materials counted from 0, with -1 for no open material.
void ruvoOpImporterAbaqusFile::ResetParse()
{
  m_MaterialMap.clear();
  m_Materials.clear();
  m_NextMaterialIndex = 1;
  m_CurrentMaterial = -1;
  m_Parts.clear();
  m_CurrentPart = 0;
  m_Instances.clear();
  m_HasAssembly = false;
  m_PendingLine = false;
  m_EndOfFile = false;
  m_FileNotOpened = false;
}

// Finds the set in the current part or adds an empty one, so the same name in two parts means two
// sets. A set keeps the line of its first mention. The result is an index and not a reference,
// because adding a set can move the others in memory.
int ruvoOpImporterAbaqusFile::ElementSetOf(const std::string& name, int line)
{
  PartRecord& part = m_Parts[m_CurrentPart];
  const int index = ruvoAbaqusRecords::FindElementSet(part, name);
  if (index >= 0) {
    return index;
  }
  part.ElementSets.emplace_back();
  part.ElementSets.back().Name = name;
  part.ElementSets.back().Line = line;
  return static_cast<int>(part.ElementSets.size()) - 1;
}

// An index of -1 adds a part and makes it current; a valid index makes that part current and
// renames it if a name is given. Any other index changes nothing and returns -1. Adding a part can
// move the records in m_Parts, so a PartRecord reference taken before the call must not be used
// after it.
int ruvoOpImporterAbaqusFile::SelectPart(const std::string& name, int index)
{
  if (index == -1) {
    m_Parts.emplace_back();
    m_Parts.back().Name = name;
    m_CurrentPart = static_cast<int>(m_Parts.size()) - 1;
    return m_CurrentPart;
  }
  if (index >= 0 && index < static_cast<int>(m_Parts.size())) {
    if (!name.empty()) {
      m_Parts[index].Name = name;
    }
    m_CurrentPart = index;
    return index;
  }
  return -1;
}

bool ruvoOpImporterAbaqusFile::NextLine()
{
  // The keyword line that ended a data block is still in m_Line. Clearing the flag hands it out
  // once, without reading from the file.
  if (m_PendingLine) {
    m_PendingLine = false;
    return true;
  }
  if (m_EndOfFile) {
    return false;
  }
  if (GetLine(1) == 0) {
    m_EndOfFile = true;
    return false;
  }
  return true;
}

// Puts the next data line in m_Line and returns 1; returns 0 at a keyword or the end of the file,
// and -1 for a line that is too long. Comments and blank lines are passed over.
int ruvoOpImporterAbaqusFile::NextDataLine()
{
  // The waiting keyword belongs to the main loop. Further calls keep returning 0 and leave m_Line
  // alone, so a handler may ask again after its block has ended.
  if (m_PendingLine) {
    return 0;
  }
  while (true) {
    if (m_EndOfFile || GetLine(1) == 0) {
      m_EndOfFile = true;
      return 0;
    }
    if (IsCommentOrBlank(m_Line)) {
      continue;
    }
    if (IsKeywordLine(m_Line)) {
      m_PendingLine = true;
      return 0;
    }
    // Tested after the comment check, so a comment may be of any length. A cut data line is
    // refused, because its last number could be cut in the middle and still read as a number.
    if (GetLineTruncated()) {
      ReportError("data line too long");
      return -1;
    }
    return 1;
  }
}

// Nodes and elements are read in bulk by this reader, which takes its lines from this object and
// not through NextDataLine. It does not set m_PendingLine or m_EndOfFile itself, so each read has
// to be followed by TakeEnd.
ruvoAbaqusDataLines ruvoOpImporterAbaqusFile::DataLines()
{
  return ruvoAbaqusDataLines(
    *this, [this](const std::string& message, int at) { ReportError(message, at); });
}

// Carries the way a bulk read ended over to the flags of NextLine. Without it, a keyword line the
// reader had already taken would be passed over, and its whole block lost. Any other end leaves
// the flags alone, so that NextLine reads on from the file.
void ruvoOpImporterAbaqusFile::TakeEnd(ruvoAbaqusDataLines::End end)
{
  if (end == ruvoAbaqusDataLines::End::KeywordRead) {
    m_PendingLine = true;
  } else if (end == ruvoAbaqusDataLines::End::File) {
    m_EndOfFile = true;
  }
}

// Returns 0 when all parts with elements gave a mesh, and 1 otherwise. A part that cannot be read
// does not stop the others, so meshes may have been attached even when the result is 1.
int ruvoOpImporterAbaqusFile::Import()
{
  ResetParse();
  m_LastMesh = nullptr;

  char cwd[4096];
  ruvoLogMessage("Current working directory is: '%s' ", getcwd(cwd, sizeof(cwd)) ? cwd : "");

  if (!m_Input) {
    ruvoLogError(kSource, 120, "No input node to attach the meshes to");
    return 1;
  }

  // The cache has to exist before the parse, which writes its files there, and is held until the
  // last part has been read back from them.
  m_Cache = ruvoMeshReaderCache::CreateIn("AbaqusReaderCache", m_CacheDataFolder);
  if (!m_Cache) {
    return 1;
  }

  if (ParseAbaqusFile(m_FileName) != 0) {
    // m_FileNotOpened tells a file that could not be opened from one whose contents were refused.
    // The file-not-found message is shown for the first case alone.
    if (m_FileNotOpened) {
      ruvoImporterShowError(FileNotFoundText(), m_TestMode);
    }
    m_Cache.reset();
    return 1;
  }

  std::string baseName = ruvoString::BaseName(m_FileName.GetCStr());
  // Cuts at the last dot, so "wing.v2.inp" gives "wing.v2". A name whose sole dot comes first,
  // such as ".inp", is kept whole, as it would otherwise be empty.
  const size_t dot = baseName.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    baseName.erase(dot);
  }

  int result = 0;
  int meshes = 0;
  for (size_t j = 0; j < m_Parts.size(); ++j) {
    PartRecord& part = m_Parts[j];
    // The common case is m_Parts[0] in a file that keeps all its elements inside *PART blocks.
    if (part.Elements.empty()) {
      continue;
    }
    // Counted before the part is read, so the final error about missing solid elements is not
    // logged for a file whose parts have elements but fail to read.
    ++meshes;
    ruvoVMEMeshAnsysTextImporter reader;
    reader.SetNodesFileName(part.NodesFileName);
    // The file list and the element order are moved out of the part, so they cannot be used again
    // after this call.
    reader.SetElementsFiles(std::move(part.ElementsFiles), std::move(part.ElementOrder));
    if (part.HasMaterials) {
      reader.SetMaterialsFileName(m_MaterialsFileName);
    } else {
      reader.SetMaterialsMissing(1);
    }
    if (reader.Read() != 0) {
      result = 1;
      ruvoLogError(
        kSource,
        160,
        (std::string(m_FileName.GetCStr()) + ": part \"" + part.Name + "\" could not be read")
          .c_str());
      if (m_TestMode || !ruvoCanShowDialogs()) {
        std::printf("%s", "Error parsing input files!\n");
        std::fflush(stdout);
      } else {
        wxMessageBox(Translated("Error parsing input files! See log window for details..."),
                     Translated("Error"),
                     wxOK | wxICON_ERROR,
                     nullptr);
      }
      continue;
    }

    vtkUnstructuredGrid* grid = nullptr;
    if (reader.GetMesh() && reader.GetMesh()->GetOutput()) {
      grid = vtkUnstructuredGrid::SafeDownCast(reader.GetMesh()->GetOutput()->GetVTKData());
    }
    if (!grid) {
      result = 1;
      ruvoLogError(
        kSource,
        170,
        (std::string(m_FileName.GetCStr()) + ": part \"" + part.Name + "\" gave no mesh").c_str());
      continue;
    }
    // One mesh per instance of the part, each at its placement; a part
    // that no instance places keeps its own coordinates.
    std::vector<const InstanceRecord*> instances;
    for (const InstanceRecord& candidate : m_Instances) {
      if (candidate.PartName == part.Name) {
        instances.push_back(&candidate);
      }
    }
    // The unnamed part 0 is left out of this warning: ParseInstance refuses an empty part name, so
    // no instance could ever place it.
    if (instances.empty() && m_HasAssembly && !part.Name.empty()) {
      ReportWarning("part \"" + part.Name +
                      "\" is placed by no *INSTANCE of the assembly: it is mapped at its own "
                      "coordinates",
                    part.Line);
    }
    // The instances after the first get copies of the grid as read.
    std::vector<vtkSmartPointer<vtkUnstructuredGrid>> grids(1, grid);
    // All copies are made before the first AttachMesh, so nothing done to an attached mesh can
    // reach them. Three instances give three grids, the one read and two copies; with one instance
    // or none, the loop does not run.
    for (size_t k = 1; k < instances.size(); ++k) {
      grids.push_back(vtkSmartPointer<vtkUnstructuredGrid>::New());
      grids.back()->DeepCopy(grid);
    }
    for (size_t k = 0; k < grids.size(); ++k) {
      // Null when no instance places the part. The list then holds just the grid as read, and
      // AttachMesh sets no pose.
      const InstanceRecord* instance = k < instances.size() ? instances[k] : nullptr;
      std::string name = baseName;
      if (!part.Name.empty()) {
        name += "-";
        name += part.Name;
      }
      // With the file "bolt.inp", a part HEAD placed once gives "bolt-HEAD". Placed twice, by an
      // instance A and by one without a name, it gives "bolt-HEAD-A" and "bolt-HEAD-2". More than
      // one instance also means that the pointer is not null here.
      if (instances.size() > 1) {
        name += "-";
        name += instance->Name.empty() ? std::to_string(k + 1) : instance->Name;
      }
      AttachMesh(grids[k], name, part.TypeRuns, instance);
    }
  }

  m_Cache.reset();
  if (meshes == 0) {
    ruvoLogError(kSource,
                 180,
                 (std::string(m_FileName.GetCStr()) +
                  ": no three-dimensional solid elements found (C3D, DC3D, AC3D, F3D types)")
                   .c_str());
    return 1;
  }
  return result;
}

void ruvoOpImporterAbaqusFile::AttachMesh(vtkUnstructuredGrid* grid,
                                          const std::string& name,
                                          const std::vector<ruvoAbaqusElementTypes::Run>& types,
                                          const InstanceRecord* instance)
{
  m_LastMesh = ruvoVMEMesh::New();
  ruvoVMEMesh* mesh = m_LastMesh;
  mesh->SetName(name.c_str());
  mesh->SetData(grid, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
  mesh->GetTagArray()->SetTag(ruvoTagItem("VME_NATURE", "NATURAL", RUVO_STRING_TAG));
  ruvoAbaqusElementTypes::Store(mesh, types);
  // The mesh gets its parent before the pose, so the absolute matrix is set on a mesh already in
  // its final place in the tree.
  mesh->ReparentTo(m_Input);
  if (instance) {
    ruvoMatrix pose;
    std::copy(instance->Pose, instance->Pose + 16, pose.GetElements());
    // The elements were written directly into the matrix storage, so the matrix has to be told of
    // the change.
    pose.Modified();
    mesh->SetAbsMatrix(pose);
  }
  mesh->Update();
}

// Needs m_Cache to be set and the records to be reset. Returns 0 once all cache files are written
// and closed, and 1 at the first error.
int ruvoOpImporterAbaqusFile::ParseAbaqusFile(ruvoString fileName)
{
  if (OpenFile(fileName, m_TestMode ? 1 : 0, 1, "Please wait parsing Abaqus File...", m_Listener) !=
      0) {
    m_FileNotOpened = true;
    ruvoLogMessage("Cannot Open: %s", fileName.GetCStr());
    return 1;
  }

  m_MaterialsFileName = m_Cache->GetFilePath("materials.lis");
  SelectPart("", -1);
  m_Parts[0].NodesFileName = m_Cache->GetPartNodesFilePath(0);
  // This file stays open for the whole parse, because nodes outside any part can come before,
  // between and after the *PART blocks.
  m_NodeFile = ruvoOpenFileWithRetry(m_Parts[0].NodesFileName.c_str(), "w");
  if (!m_NodeFile) {
    ruvoLogMessage("Cannot Open: %s", m_Parts[0].NodesFileName.c_str());
    CloseFile();
    return 1;
  }

  int result = 0;
  Keyword keyword;
  while (result == 0 && NextLine()) {
    if (IsCommentOrBlank(m_Line) || !IsKeywordLine(m_Line)) {
      // Comments and the data lines of keywords that are not read.
      continue;
    }
    // A keyword line ending in a comma continues on the next line.
    std::string text = std::string(ruvoScan::TrimSpaces(m_Line));
    // Taken before any continuation line is read, so that reports name the line where the keyword
    // starts.
    const int keywordLine = GetLineNumber();
    if (GetLineTruncated()) {
      ReportError("keyword line too long", keywordLine);
      result = 1;
      break;
    }
    // "*ELEMENT, TYPE=C3D8," followed by "ELSET=BODY" is parsed as one line, "*ELEMENT,
    // TYPE=C3D8,ELSET=BODY". The limit keeps a long run of lines ending in commas from being
    // gathered without end.
    while (!text.empty() && text.back() == ',' && text.size() < 4096) {
      // GetLine can be called directly, since NextLine has just cleared m_PendingLine and no line
      // is waiting.
      if (GetLine(1) == 0) {
        m_EndOfFile = true;
        break;
      }
      text += std::string(ruvoScan::TrimSpaces(m_Line));
    }
    keyword.Parse(text);
    result = HandleKeyword(keyword, keywordLine);
  }
  // A line that could not be read (logged) ended the reading early.
  if (GetLineRefused()) {
    result = 1;
  }

  if (result == 0) {
    result = CheckInstances();
  }
  if (result == 0) {
    // Elements wait until the whole file is read, because a section may name a set or a material
    // that is defined further down. By now every set, section and material is known.
    ruvoAbaqusCacheWriter writer(
      *m_Cache,
      [this](const std::string& message, int at) { ReportError(message, at); },
      [this](const std::string& message, int at) { ReportWarning(message, at); });
    result = writer.WriteElements(m_Parts, m_MaterialMap);
    if (result == 0) {
      result = writer.WriteMaterials(m_MaterialsFileName, m_Materials);
    }
  }
  // CloseChecked stands first in the condition so that the file is closed even after an error; a
  // failed close is reported just when nothing else went wrong. The node files must be closed
  // before Import reads them, or buffered text would be missing.
  if (!ruvoAbaqusCacheWriter::CloseChecked(m_NodeFile) && result == 0) {
    ReportError("cannot write the nodes cache");
    result = 1;
  }
  // Still open when the last *PART has no *END PART.
  if (m_PartNodeFile) {
    if (!ruvoAbaqusCacheWriter::CloseChecked(m_PartNodeFile) && result == 0) {
      ReportError("cannot write the nodes cache");
      result = 1;
    }
  }
  CloseFile();
  return result;
}

// Runs after the whole file is read, so an instance may come before the part it names. The search
// starts at 1, as part 0 has no name.
int ruvoOpImporterAbaqusFile::CheckInstances()
{
  for (const InstanceRecord& instance : m_Instances) {
    bool defined = false;
    for (size_t j = 1; j < m_Parts.size() && !defined; ++j) {
      defined = m_Parts[j].Name == instance.PartName;
    }
    if (!defined) {
      ReportError("*INSTANCE names part \"" + instance.PartName + "\", which is not defined",
                  instance.Line);
      return 1;
    }
  }
  return 0;
}

// A keyword that is not in the table returns 0, and the main loop then passes over its data lines.
int ruvoOpImporterAbaqusFile::HandleKeyword(const Keyword& keyword, int line)
{
  using Handler = int (ruvoOpImporterAbaqusFile::*)(const Keyword&, int);
  // The keywords read. A keyword without a handler is refused; so is
  // INPUT= (data lines in another file) where `NoInput` is set. The
  // generators of nodes and elements are refused: what they make is not
  // read.
  static const struct
  {
    const char* Name;
    Handler Handle;
    bool NoInput;
  } kKeywords[] = {
    { "*INCLUDE", nullptr, false },
    { "*NGEN", nullptr, false },
    { "*NFILL", nullptr, false },
    { "*NCOPY", nullptr, false },
    { "*NMAP", nullptr, false },
    { "*ELGEN", nullptr, false },
    { "*ELCOPY", nullptr, false },
    { "*SYSTEM", &ruvoOpImporterAbaqusFile::ParseSystem, false },
    { "*PART", &ruvoOpImporterAbaqusFile::ParsePart, false },
    { "*ENDPART", &ruvoOpImporterAbaqusFile::ParseEndPart, false },
    { "*ASSEMBLY", &ruvoOpImporterAbaqusFile::ParseAssembly, false },
    { "*INSTANCE", &ruvoOpImporterAbaqusFile::ParseInstance, false },
    { "*NODE", &ruvoOpImporterAbaqusFile::ParseNodes, true },
    { "*ELEMENT", &ruvoOpImporterAbaqusFile::ParseElements, true },
    { "*ELSET", &ruvoOpImporterAbaqusFile::ParseElementSet, true },
    { "*SOLIDSECTION", &ruvoOpImporterAbaqusFile::ParseSolidSection, false },
    { "*MATERIAL", &ruvoOpImporterAbaqusFile::ParseMaterial, false },
    { "*DENSITY", &ruvoOpImporterAbaqusFile::ParseDensity, false },
    { "*ELASTIC", &ruvoOpImporterAbaqusFile::ParseElastic, false },
  };

  // Done before the handler is called, so that *MATERIAL first closes the material before it and
  // then opens its own. A *NODE after a material closes it too, and an *ELASTIC after that belongs
  // to no material.
  if (m_CurrentMaterial >= 0 && !IsMaterialOption(keyword.GetName())) {
    m_CurrentMaterial = -1;
  }
  for (const auto& entry : kKeywords) {
    if (keyword.GetName() != entry.Name) {
      continue;
    }
    if (entry.NoInput && keyword.Has("INPUT")) {
      ReportError(keyword.GetName() + " with INPUT= (data in another file) is not supported", line);
      return 1;
    }
    if (!entry.Handle) {
      ReportError(keyword.GetName() + " is not supported", line);
      return 1;
    }
    return (this->*entry.Handle)(keyword, line);
  }
  return 0;
}

int ruvoOpImporterAbaqusFile::ParsePart(const Keyword& keyword, int line)
{
  std::string partName;
  if (!keyword.Get("NAME", partName) || partName.empty()) {
    ReportError("*PART without NAME", line);
    return 1;
  }
  // The node file of the part before is still open if that part had no *END PART. It is closed
  // before SelectPart changes m_CurrentPart, as the message needs the old part's name.
  if (m_PartNodeFile && !ruvoAbaqusCacheWriter::CloseChecked(m_PartNodeFile)) {
    ReportError("cannot write the nodes of part \"" + m_Parts[m_CurrentPart].Name + "\"");
    return 1;
  }
  // Part 0 exists already, so the index is at least 1. The reference below is taken after the
  // call, which may have moved the records.
  const int index = SelectPart(partName, -1);
  PartRecord& part = m_Parts[index];
  part.Line = line;
  part.NodesFileName = m_Cache->GetPartNodesFilePath(index);
  m_PartNodeFile = ruvoOpenFileWithRetry(part.NodesFileName.c_str(), "w");
  if (!m_PartNodeFile) {
    ruvoLogMessage("Cannot Open: %s", part.NodesFileName.c_str());
    return 1;
  }
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseEndPart(const Keyword& /*keyword*/, int /*line*/)
{
  int result = 0;
  if (m_PartNodeFile && !ruvoAbaqusCacheWriter::CloseChecked(m_PartNodeFile)) {
    ReportError("cannot write the nodes of part \"" + m_Parts[m_CurrentPart].Name + "\"");
    result = 1;
  }
  // What follows, such as nodes or sets of the assembly, goes to part 0 again.
  SelectPart("", 0);
  return result;
}

int ruvoOpImporterAbaqusFile::ParseAssembly(const Keyword& /*keyword*/, int /*line*/)
{
  // Import uses this to warn of named parts that no instance places. In a file without an
  // assembly, such parts are mapped without a warning.
  m_HasAssembly = true;
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseSystem(const Keyword& /*keyword*/, int line)
{
  // Without a data line the nodes that follow are in the global system
  // again; a data line gives the origin a, a point b on the local x axis
  // and a point c in the local x-y plane.
  int r = NextDataLine();
  if (r <= 0) {
    return r < 0 ? 1 : 0;
  }
  std::vector<std::string_view> fields;
  DataFields(m_Line, fields);
  double v[9] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
  // A short line is accepted, and the values left out stay 0, as do blank fields.
  bool ok = fields.size() <= 9;
  for (size_t i = 0; ok && i < fields.size(); ++i) {
    ok = ruvoScan::TrimSpaces(fields[i]).empty() || ParseDouble(fields[i], v[i]);
  }
  if (!ok) {
    ReportError("malformed *SYSTEM data line (expected: point a, point b, point c)");
    return 1;
  }
  // The global system: the origin at 0, b (when given) on the positive x
  // axis, c (when given) on the positive y side of the x-y plane.
  const bool noB = v[3] == 0.0 && v[4] == 0.0 && v[5] == 0.0;
  const bool noC = v[6] == 0.0 && v[7] == 0.0 && v[8] == 0.0;
  // "0,0,0, 2,0,0, 1,3,0" passes: b lies on the positive x axis, and c has y = 3 and z = 0.
  // "0,0,0, 0,1,0" is refused, because its b lies on the y axis and would turn the coordinates.
  const bool global = v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0 &&
                      (noB || (v[3] > 0.0 && v[4] == 0.0 && v[5] == 0.0)) &&
                      (noC || (v[7] > 0.0 && v[8] == 0.0));
  if (!global) {
    ReportError("*SYSTEM with a local coordinate system is not supported", line);
    return 1;
  }
  r = NextDataLine();
  if (r == 1) {
    ReportError("unexpected data line after the data line of *SYSTEM");
    return 1;
  }
  return r < 0 ? 1 : 0;
}

int ruvoOpImporterAbaqusFile::ParseSolidSection(const Keyword& keyword, int line)
{
  SectionRecord section;
  if (!keyword.Get("ELSET", section.SetName) || section.SetName.empty() ||
      !keyword.Get("MATERIAL", section.MaterialName) || section.MaterialName.empty()) {
    ReportError("*SOLID SECTION needs ELSET and MATERIAL", line);
    return 1;
  }
  section.Line = line;
  // The names are stored unresolved, since the set or the material may still be to come.
  m_Parts[m_CurrentPart].Sections.push_back(section);
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseMaterial(const Keyword& keyword, int line)
{
  std::string materialName;
  if (!keyword.Get("NAME", materialName) || materialName.empty()) {
    ReportError("*MATERIAL without NAME", line);
    return 1;
  }
  if (m_MaterialMap.count(materialName)) {
    ReportWarning(
      "material \"" + materialName + "\" is defined again; the first definition is kept", line);
    // With no material open, the *DENSITY and *ELASTIC of the second definition are skipped with a
    // warning and cannot overwrite the first.
    m_CurrentMaterial = -1;
    return 0;
  }
  MaterialRecord material;
  material.Name = materialName;
  // The index is one more than the position in m_Materials, because refused duplicates return
  // before this point and use up no number.
  material.Index = m_NextMaterialIndex++;
  material.Line = line;
  m_MaterialMap[materialName] = material.Index;
  m_Materials.push_back(material);
  m_CurrentMaterial = static_cast<int>(m_Materials.size()) - 1;
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseNodes(const Keyword& keyword, int line)
{
  std::string system;
  if (keyword.Get("SYSTEM", system) && system != "R") {
    ReportError("*NODE with SYSTEM=" + system + " is not supported", line);
    return 1;
  }
  FILE* file = m_CurrentPart != 0 && m_PartNodeFile ? m_PartNodeFile : m_NodeFile;
  ruvoAbaqusDataLines::End end = ruvoAbaqusDataLines::End::Keyword;
  const int result = DataLines().ReadNodes(m_Parts[m_CurrentPart], file, end);
  TakeEnd(end);
  return result;
}

int ruvoOpImporterAbaqusFile::ParseElements(const Keyword& keyword, int line)
{
  std::string type;
  if (!keyword.Get("TYPE", type) || type.empty()) {
    ReportError("*ELEMENT without TYPE", line);
    return 1;
  }
  const int count = SolidNodeCount(type);
  std::string set;
  keyword.Get("ELSET", set);
  // The set is entered before the type is judged. A set of skipped elements is therefore known,
  // though empty, when a later *ELSET names it.
  const int setIndex = set.empty() ? -1 : ElementSetOf(set, line);
  if (count == 0) {
    ReportWarning("elements of type " + type +
                    " are not three-dimensional solid elements and are not read",
                  line);
    return SkipFurtherDataLines(true, std::string());
  }
  if (!IsSupportedNodeCount(count)) {
    ReportError("element type " + type + " (" + std::to_string(count) +
                  " nodes) is not supported; solid elements of 4, 6, 8, 10, 15 or 20 nodes are",
                line);
    return 1;
  }
  PartRecord& part = m_Parts[m_CurrentPart];
  const size_t first = part.Elements.size();
  ruvoAbaqusDataLines::End end = ruvoAbaqusDataLines::End::Keyword;
  const int result = DataLines().ReadElements(part, count, setIndex, end);
  TakeEnd(end);
  // A run is noted by the index of its first element: 100 elements of C3D8 and then a block of
  // C3D10 give runs starting at 0 and 100. A block that added nothing gets no run, as its start
  // would be that of the next block.
  if (part.Elements.size() > first) {
    ruvoAbaqusElementTypes::Append(part.TypeRuns, static_cast<int64_t>(first), type);
  }
  return result;
}

int ruvoOpImporterAbaqusFile::ParseElementSet(const Keyword& keyword, int line)
{
  std::string name;
  if (!keyword.Get("ELSET", name) || name.empty()) {
    ReportError("*ELSET without ELSET", line);
    return 1;
  }
  const bool generate = keyword.Has("GENERATE");
  PartRecord& part = m_Parts[m_CurrentPart];
  const int index = ElementSetOf(name, line);
  std::vector<std::string_view> fields;
  int r;
  while ((r = NextDataLine()) == 1) {
    ElementSetRecord& set = part.ElementSets[index];
    DataFields(m_Line, fields);
    if (generate) {
      RangeRecord range;
      // Two or three fields are needed. A third one that is missing or blank leaves the increment
      // at the default of RangeRecord.
      if (fields.size() < 2 || fields.size() > 3 || !ParseInt(fields[0], range.First) ||
          !ParseInt(fields[1], range.Last) ||
          (fields.size() == 3 && !ruvoScan::TrimSpaces(fields[2]).empty() &&
           !ParseInt(fields[2], range.Increment))) {
        ReportError("malformed GENERATE line of element set " + name +
                    " (expected: first, last, increment)");
        return 1;
      }
      if (range.Increment <= 0 || range.Last < range.First) {
        ReportError("GENERATE line of element set " + name +
                    " needs first <= last and a positive increment");
        return 1;
      }
      // Kept as a range and not expanded, so "1, 1000000" costs one record.
      set.Ranges.push_back(range);
      continue;
    }
    for (const std::string_view field : fields) {
      const std::string_view item = ruvoScan::TrimSpaces(field);
      if (item.empty()) {
        continue;
      }
      int id = 0;
      // The number is tried first, so an item that reads as an integer is an element number even
      // if a set has that name.
      if (ParseInt(item, id)) {
        set.Elements.push_back(id);
        continue;
      }
      const std::string other = Compact(item);
      const int found = ruvoAbaqusRecords::FindElementSet(part, other);
      // Sets are looked up in the current part alone and must already exist there. The set's own
      // name is refused, since a set cannot be its own member.
      if (found < 0 || found == index) {
        ReportError("element set " + name + " names \"" + other +
                    "\", which is neither an element number nor an element set defined before");
        return 1;
      }
      part.ElementSets[index].Sets.push_back(found);
    }
  }
  return r < 0 ? 1 : 0;
}

int ruvoOpImporterAbaqusFile::ParseDensity(const Keyword& /*keyword*/, int /*line*/)
{
  std::vector<std::string_view> fields;
  const int r = NextDataLine();
  if (r < 0) {
    return 1;
  }
  if (r == 0) {
    ReportError("*DENSITY without a data line");
    return 1;
  }
  DataFields(m_Line, fields);
  double density = 0.0;
  // Just the first field is used. If it is blank the density is 0, and the fields after it are not
  // looked at.
  if (fields.empty() ||
      (!ruvoScan::TrimSpaces(fields[0]).empty() && !ParseDouble(fields[0], density))) {
    ReportError("malformed *DENSITY data line");
    return 1;
  }
  // The data line has been read and checked by now, so a malformed one stops the import even where
  // its value is not wanted.
  if (m_CurrentMaterial < 0) {
    ReportWarning("*DENSITY outside a material definition is not read");
  } else {
    m_Materials[m_CurrentMaterial].Density = density;
  }
  return SkipFurtherDataLines(false, "temperature-dependent density: the first value is used");
}

int ruvoOpImporterAbaqusFile::ParseElastic(const Keyword& keyword, int /*line*/)
{
  std::string type;
  keyword.Get("TYPE", type);
  // A missing TYPE counts as isotropic.
  const bool isotropic = type.empty() || type == "ISO" || type == "ISOTROPIC";
  // Reports name the last line of a continued keyword line.
  const int keywordLine = GetLineNumber();
  std::vector<std::string_view> fields;
  const int r = NextDataLine();
  if (r < 0) {
    return 1;
  }
  if (r == 0) {
    ReportError("*ELASTIC without a data line", keywordLine);
    return 1;
  }
  if (m_CurrentMaterial < 0) {
    ReportWarning("*ELASTIC outside a material definition is not read", keywordLine);
  } else if (!isotropic) {
    // The record is left untouched, so the 0 and 0.3 named in this text have to agree with the
    // defaults of MaterialRecord.
    ReportWarning("elasticity of TYPE=" + type + " of material \"" +
                    m_Materials[m_CurrentMaterial].Name +
                    "\" is not isotropic: its modulus is taken as 0 and its ratio as 0.3",
                  keywordLine);
  } else {
    DataFields(m_Line, fields);
    double modulus = 0.0;
    double ratio = 0.0;
    // "210000, 0.3" gives that modulus and ratio. "210000" alone gives a ratio of 0, because an
    // isotropic line overwrites the record's default.
    if (fields.empty() ||
        (!ruvoScan::TrimSpaces(fields[0]).empty() && !ParseDouble(fields[0], modulus)) ||
        (fields.size() > 1 && !ruvoScan::TrimSpaces(fields[1]).empty() &&
         !ParseDouble(fields[1], ratio))) {
      ReportError("malformed *ELASTIC data line (expected: modulus, ratio)");
      return 1;
    }
    m_Materials[m_CurrentMaterial].Modulus = modulus;
    m_Materials[m_CurrentMaterial].Ratio = ratio;
  }
  // Counts as warned when one of the two warnings above was given, so that one keyword does not
  // bring a second message.
  return SkipFurtherDataLines(!isotropic || m_CurrentMaterial < 0,
                              "temperature-dependent elasticity: the first line is used");
}

// Reads to the end of the data block and leaves the next keyword waiting for the main loop. The
// warning is given once, at the first extra line; callers that pass true get none. Fails just for
// a line that is too long.
int ruvoOpImporterAbaqusFile::SkipFurtherDataLines(bool warned, const std::string& warning)
{
  int more;
  while ((more = NextDataLine()) == 1) {
    if (!warned) {
      ReportWarning(warning);
      warned = true;
    }
  }
  return more < 0 ? 1 : 0;
}

int ruvoOpImporterAbaqusFile::ParseInstance(const Keyword& keyword, int line)
{
  std::string partName;
  if (!keyword.Get("PART", partName) || partName.empty()) {
    ReportError("*INSTANCE without PART", line);
    return 1;
  }
  InstanceRecord instance;
  keyword.Get("NAME", instance.Name);
  instance.PartName = partName;
  instance.Line = line;
  // Without data lines the instance keeps this pose, and the part stays at its own coordinates.
  ruvoMatrix::Identity(instance.Pose);
  std::vector<std::string_view> fields;
  int r = NextDataLine();
  if (r == 1) {
    DataFields(m_Line, fields);
    double t[3] = { 0.0, 0.0, 0.0 };
    bool ok = fields.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      // A blank field counts as 0, so ", , 5" moves the part by 5 along z.
      ok = ruvoScan::TrimSpaces(fields[i]).empty() || ParseDouble(fields[i], t[i]);
    }
    if (!ok) {
      ReportError("malformed translation line of instance of part " + partName +
                  " (expected: x, y, z)");
      return 1;
    }
    // The pose is stored row by row, so 3, 7 and 11 are the last column, which holds the
    // translation.
    instance.Pose[3] = t[0];
    instance.Pose[7] = t[1];
    instance.Pose[11] = t[2];
    // The second data line is read as the rotation, so an instance that is turned but not moved
    // needs a line of zeros first.
    r = NextDataLine();
    if (r == 1) {
      DataFields(m_Line, fields);
      double v[7] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
      ok = fields.size() == 7;
      for (size_t i = 0; ok && i < 7; ++i) {
        ok = ruvoScan::TrimSpaces(fields[i]).empty() || ParseDouble(fields[i], v[i]);
      }
      if (!ok) {
        ReportError("malformed rotation line of instance of part " + partName +
                    " (expected: point a, point b, angle)");
        return 1;
      }
      const double a[3] = { v[0], v[1], v[2] };
      const double b[3] = { v[3], v[4], v[5] };
      // The squared length of the axis divides the rotation: it must be a
      // positive, finite number.
      const double length = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                            (b[2] - a[2]) * (b[2] - a[2]);
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        ReportError("rotation axis of instance of part " + partName + " has two equal points");
        return 1;
      }
      // Two different points can still give 0, as the square of a tiny distance underflows, and
      // distant points can overflow to infinity. Written as a negated comparison, the test refuses
      // NaN too.
      if (!(length > 0.0) || !std::isfinite(length)) {
        ReportError("rotation axis of instance of part " + partName +
                    " is too short or too long to be used");
        return 1;
      }
      double rotation[16];
      // For example, a translation of (1, 0, 0) and then 90 degrees about the z axis takes the
      // origin to (1, 0, 0) and on to (0, 1, 0). In the other order it would end at (1, 0, 0).
      AxisRotationMatrix(a, b, v[6], rotation);
      // The point is translated first, then rotated.
      ruvoMatrix::Multiply4x4(rotation, instance.Pose, instance.Pose);
      r = NextDataLine();
    }
    if (r == 1) {
      ReportError("unexpected data line in instance of part " + partName);
      return 1;
    }
  }
  if (r < 0) {
    return 1;
  }
  // Finite input can still overflow in the product of the two matrices. The keyword's line is
  // passed on, because reading has already gone past the data lines.
  for (double value : instance.Pose) {
    if (!std::isfinite(value)) {
      ReportError("the placement of the instance of part " + partName + " is not finite", line);
      return 1;
    }
  }
  m_Instances.push_back(instance);
  return 0;
}

// Builds the row-by-row matrix that turns points by an angle in degrees about the line from a to
// b, right-handed as seen along that direction. The points must differ, since every entry of the
// upper three rows is divided by their squared distance; ParseInstance checks this before the
// call.
void ruvoOpImporterAbaqusFile::AxisRotationMatrix(const double a[3],
                                                  const double b[3],
                                                  double angle,
                                                  double pose[16])
{
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  const double dz = b[2] - a[2];
  // The direction is not normalized. Products of two components are divided by the squared length
  // l, and the sine terms, which hold one component, are first multiplied by the length r to
  // match.
  const double l = dx * dx + dy * dy + dz * dz;
  const double r = std::sqrt(l);
  const double theta = angle * (M_PI / 180.0);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double v = 1.0 - c;
  const double ax = a[0], ay = a[1], az = a[2];
  // As dy * dy + dz * dz equals l - dx * dx, this is the usual c + x * x * (1 - c) for a unit
  // direction with x component x. The other diagonal entries follow the same pattern.
  pose[0] = ((dy * dy + dz * dz) * c + dx * dx) / l;
  // Mirrored entries, such as 1 and 4, share the term with v and differ in the sign of the sine
  // term. Swapping those signs would turn the part the other way.
  pose[1] = (dx * dy * v - r * dz * s) / l;
  pose[2] = (dx * dz * v + r * dy * s) / l;
  // The last column is a minus the rotated a, which keeps the axis in place. With a = (1, 0, 0), b
  // = (1, 0, 1) and 90 degrees it is (1, -1, 0), so a stays where it is and (2, 0, 0) goes to (1,
  // 1, 0).
  pose[3] =
    ((ax * (dy * dy + dz * dz) - dx * (ay * dy + az * dz)) * v + (ay * dz - az * dy) * r * s) / l;
  pose[4] = (dx * dy * v + r * dz * s) / l;
  pose[5] = ((dx * dx + dz * dz) * c + dy * dy) / l;
  pose[6] = (dy * dz * v - r * dx * s) / l;
  pose[7] =
    ((ay * (dx * dx + dz * dz) - dy * (ax * dx + az * dz)) * v + (az * dx - ax * dz) * r * s) / l;
  pose[8] = (dx * dz * v - r * dy * s) / l;
  pose[9] = (dy * dz * v + r * dx * s) / l;
  pose[10] = ((dx * dx + dy * dy) * c + dz * dz) / l;
  pose[11] =
    ((az * (dx * dx + dy * dy) - dz * (ax * dx + ay * dy)) * v + (ax * dy - ay * dx) * r * s) / l;
  pose[12] = 0.0;
  pose[13] = 0.0;
  pose[14] = 0.0;
  pose[15] = 1.0;
}

// Fills the matrix storage directly through the overload above, so Modified has to follow. The
// same condition holds: a and b must differ.
void ruvoOpImporterAbaqusFile::AxisRotationMatrix(const double a[3],
                                                  const double b[3],
                                                  double angle,
                                                  ruvoMatrix& pose)
{
  AxisRotationMatrix(a, b, angle, pose.GetElements());
  pose.Modified();
}

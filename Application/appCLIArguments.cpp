/*
 * Turns the command line of the console program into an appCLIParameters and starts the run with
 * it. The main function settles the file format first, then passes six arguments in order to one
 * parser each; a parser fills its members and returns 0, or returns 1 to stop the program. Paths
 * are made absolute on the way, and inputs must exist as regular files. The output parser comes
 * after the inputs because it compares its names with the paths they stored. The exit status is 1
 * for a refused argument or output, 2 for a run that failed otherwise and 0 for success.
 */
#include "appCLIArguments.h"

#include "appRunQuorvel.h"
#include "ruvoLog.h"
#include "ruvoProcessPriority.h"
#include "ruvoScan.h"
#include "ruvoTextMode.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {
const char* const kSource = "Application\\appCLIArguments";
// Printed after a rejected OutputMesh, by the parse or by the run.
const char* const kWrongOutputMesh = "\n\nERROR: Wrong Output Mesh parameter!!!\n\n";

std::string Upper(const char* text)
{
  std::string s = text != nullptr ? text : "";
  for (char& c : s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 may be in a plain char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// The common first steps: one trailing ';' is forgiven; the position of the
// first ';' decides the form (none, or at the start: a single path).
struct SplitArgument
{
  std::string text;
  std::string::size_type separator = std::string::npos;
  // A ';' at position 0 leaves nothing before it, so the text is treated as one path.
  bool IsList() const { return separator != std::string::npos && separator != 0; }
  std::string Before() const { return text.substr(0, separator); }
  // Meaningful only when IsList() holds: without a separator, npos + 1 wraps to 0 and the whole
  // text comes back.
  std::string After() const { return text.substr(separator + 1); }
};

SplitArgument Split(const ruvoString& argument)
{
  SplitArgument a;
  a.text = argument.GetCStr();
  // "a.vtk;" becomes the single path "a.vtk", while "a;;" loses one ';' and stays a list with an
  // empty second part. A lone ";" is kept, so the text is not emptied here.
  if (a.text.size() >= 2 && a.text.back() == ';') {
    a.text.pop_back();
  }
  a.separator = a.text.find(';');
  return a;
}

bool EndsWith(const std::string& text, const char* suffix)
{
  return ruvoString(text).EndsWith(suffix);
}

void Report(int console, const std::string& message)
{
  if (console != 0) {
    ruvoPrintErrorBlock(message.c_str());
  } else {
    // The message goes in as an argument of "%s", so a per cent sign in a file name is not read as
    // a format.
    ruvoShowErrorMessage("%s", message.c_str());
  }
}

// The format a single mesh file asks for by its extension; ".inp" is read
// and written as the mode says.
appMeshKind MeshKindOf(const std::string& text, appFileFormatMode mode)
{
  if (EndsWith(text, ".vtk")) {
    return appMeshKind::VTK;
  }
  if (EndsWith(text, ".cdb")) {
    return appMeshKind::AnsysCDB;
  }
  // The mode must already be set in the parameters when this is reached, since the extension alone
  // does not tell the two .inp formats apart.
  if (EndsWith(text, ".inp")) {
    return mode == appFileFormatMode::Abaqus ? appMeshKind::AbaqusInput : appMeshKind::AnsysInput;
  }
  return appMeshKind::None;
}

// The format of a single volume file by its extension.
appScalarSourceKind VolumeKindOf(const std::string& text)
{
  if (EndsWith(text, ".vtk")) {
    return appScalarSourceKind::VTK;
  }
  if (EndsWith(text, ".mha")) {
    return appScalarSourceKind::MetaImage;
  }
  if (EndsWith(text, ".isq") || EndsWith(text, ".aim")) {
    return appScalarSourceKind::Scanco;
  }
  return appScalarSourceKind::None;
}

void ReportNotFound(int console, const std::string& text)
{
  Report(console, "File not found:" + text + "\n");
}

bool IsFolder(const ruvoString& path)
{
  return wxFileName::DirExists(path.ToWxString());
}

// Absolute path of `text` into `member`; 1 with the not-found block when no
// such file exists.
int TakeExistingFile(const std::string& text, ruvoString& member, int console)
{
  // The member is filled before the check, so it holds the path even when 1 is returned. The
  // report shows the name as it was typed.
  member = appMakeAbsolutePath(text.c_str());
  if (!appFileExists(member.GetCStr(), console)) {
    ReportNotFound(console, text);
    return 1;
  }
  return 0;
}
} // namespace

void appPrintUsage()
{
  // The whole text is the format string of printf, so a literal per cent sign added to it has to
  // be doubled.
  std::printf(
    "Usage:\n"
    "  QuorvelCLI [ANSYS|ABAQUS] InputMesh ScalarSource Configuration OutputMesh EGap ON|OFF\n"
    "\n"
    "Parameters:\n"
    " - The first parameter is optional. If not specified, ANSYS format is used as\n"
    "   default.\n"
    " - InputMesh can be one of the following:\n"
    "     * Ansys .inp or .cdb file\n"
    "     * Abaqus .inp file\n"
    "     * VTK unstructured grid (.vtk)\n"
    "     * Generic mesh format: two files separated by ';' as\n"
    "       <nodes_file>;<elements_file>\n"
    " - ScalarSource can be one of the following:\n"
    "     * vtkImageData or vtkRectilinearGrid (.vtk)\n"
    "     * ITK MetaImage file (.mha)\n"
    "     * SCANCO IO file (.isq or .aim) \n"
    "     * DICOM directory (if multiple series are present, the one with the most\n"
    "       slices is used)\n"
    "     * STRADVIEW input (requires two files: <model.ply>;<scalars.bin>)\n"
    " - Configuration must be a Quorvel .xml configuration file.\n"
    " - OutputMesh supports the same formats as InputMesh, with the following note:\n"
    "     * For generic mesh output, three files must be specified:\n"
    "       <nodes_file>;<elements_file>;<materials_file>\n"
    " - Egap specifies the minimum gap between two subsequent material cards in Elasticity "
    "values\n"
    " - Last parameter turn OFF or ON the Density Back Calculation\n"
    "\n"
    "Examples:\n"
    "  QuorvelCLI ABAQUS mesh.inp model.ply;scalars.bin config.xml mesh_out.inp 25 ON\n"
    "  QuorvelCLI nodes.txt;elements.txt image.mha config.xml\n"
    "             nodes_out.txt;elements_out.txt;materials.txt 5 OFF\n"
    "  QuorvelCLI ANSYS dicomdir/ \"model.ply;file with spaces.bin\" conf.xml out.inp 50 OFF\n");
  std::fflush(stdout);
}

// Accepts only regular files: a folder gives false, and so does a null path. Links are followed by
// stat, so a link to a regular file counts. The message box appears only outside console mode and
// when dialogs can be shown; the result is the same either way.
bool appFileExists(const char* path, int console)
{
  struct stat st
  {};
  const bool exists = path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
  if (!exists && console == 0 && ruvoCanShowDialogs()) {
    wxMessageBox("ERROR! " + wxString::FromUTF8(path != nullptr ? path : "") + " not found!",
                 "Warning",
                 wxOK | wxICON_ERROR);
  }
  return exists;
}

// A relative path is joined to the working directory as it stands, so "../a.vtk" keeps its dots.
// Empty text gives the working directory with a '/' behind it, not an empty string, so callers
// that care about a missing name must test the text before the call.
ruvoString appMakeAbsolutePath(const char* path)
{
  const std::string text = path != nullptr ? path : "";
  wxFileName name(wxString::FromUTF8(text.c_str()));
  if (!text.empty() && name.IsAbsolute()) {
    return ruvoString(name.GetFullPath().utf8_string());
  }
  std::string cwd;
  char buffer[4096];
  if (::getcwd(buffer, sizeof(buffer)) != nullptr) {
    cwd = buffer;
  }
  return ruvoString(cwd + "/" + text);
}

namespace {
// The same file, links resolved: by device and inode when both exist, else
// by the resolved path (a file the run makes, such as the cache, may not
// exist yet).
bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa = {};
  struct stat sb = {};
  const bool aExists = ::stat(a.c_str(), &sa) == 0;
  const bool bExists = ::stat(b.c_str(), &sb) == 0;
  if (aExists && bExists) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // If only one of the two exists they cannot be the same file, and the comparison of paths is
  // left for the case where neither does.
  if (aExists != bExists) {
    return false;
  }
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and tidies the rest, so two
  // spellings of a file not yet written still compare equal.
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, error);
  if (error) {
    return false;
  }
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, error);
  return !error && ca == cb;
}

// True when `path` is an existing file anywhere under the folder `folder`.
bool IsInFolder(const std::string& path, const std::string& folder)
{
  struct stat root = {};
  if (::stat(folder.c_str(), &root) != 0) {
    return false;
  }
  // Fails as well when the file does not exist.
  std::error_code error;
  std::filesystem::path p = std::filesystem::canonical(path, error);
  if (error) {
    return false;
  }
  // Climbs from the parent of the resolved path up to the root and compares device and inode at
  // each level, so the folder is recognised under another spelling or through a link. The root
  // itself is still tested, because the loop ends only once p has become "/".
  while (p.has_relative_path()) {
    p = p.parent_path();
    struct stat up = {};
    if (::stat(p.c_str(), &up) == 0 && up.st_dev == root.st_dev && up.st_ino == root.st_ino) {
      return true;
    }
  }
  return false;
}
} // namespace

// Refuses an output that would overwrite something the run reads. It relies on the input members
// being filled already, since empty ones are skipped, and returns 1 after reporting the first
// clash, or 0 when there is none. The index and the flag go to appMakeOutputFileName, so the name
// compared is the one it makes of the member and not the bare member.
int appCheckOutputsAreNoInputs(const appCLIParameters& p, int index, bool several, int console)
{
  struct Input
  {
    const ruvoString* path;
    const char* role;
  };
  // Only a configuration whose name ends in ".conf" has a cache to protect; for others the string
  // stays empty and is skipped in the loop below.
  const std::string cache = p.ConfigurationFileName.EndsWith(".conf")
                              ? std::string(p.ConfigurationFileName.GetCStr()) + ".Load.cache"
                              : std::string();
  // Kept as a named variable because the table holds pointers, and this string must live as long
  // as the table.
  const ruvoString cachePath(cache);
  const Input inputs[] = {
    { &p.InputMeshFileName, "the input mesh" },
    { &p.InputNodesFileName, "the nodes file of the input mesh" },
    { &p.InputElementsFileName, "the elements file of the input mesh" },
    { &p.ScalarSourceFileName, "the CT file" },
    { &p.PlyFileName, "the PLY surface" },
    { &p.BinFileName, "the Stradview values file" },
    { &p.ConfigurationFileName, "the configuration" },
    { &cachePath, "the cache the configuration leaves beside itself" },
  };
  const ruvoString* outputs[] = { &p.OutputMeshFileName,
                                  &p.OutputNodesFileName,
                                  &p.OutputElementsFileName,
                                  &p.OutputMaterialsFileName };
  for (const ruvoString* name : outputs) {
    if (name->IsEmpty()) {
      continue;
    }
    const std::string output = appMakeOutputFileName(*name, index, several).GetCStr();
    std::string why;
    for (const Input& input : inputs) {
      const std::string path = input.path->GetCStr();
      if (!path.empty() && SameFile(output, path)) {
        // The path of the input is added only when it is spelled differently from the output, as
        // happens with a link; otherwise the same name would appear twice.
        why = output + " is " + input.role + (path != output ? " " + path : std::string());
        break;
      }
    }
    // A DICOM folder has no single file name to compare, so the output is looked up under the
    // folder instead. A new file there passes, since IsInFolder is true only for existing files;
    // replacing a slice is refused.
    if (why.empty() && !p.DicomDirectory.IsEmpty() &&
        IsInFolder(output, p.DicomDirectory.GetCStr())) {
      why = output + " is a file of the DICOM folder (" + p.DicomDirectory.GetCStr() + ")";
    }
    if (!why.empty()) {
      Report(console, "OutputMesh names an input file\n" + why + "\n");
      return 1;
    }
  }
  return 0;
}

// One name is a mesh whose format follows from its extension and the mode; two names are the nodes
// and elements files, whose extensions are not checked. The split is at the first ';' only, so
// "a;b;c" looks for an elements file called "b;c".
int appParseInputMesh(ruvoString argument, appCLIParameters& parameters, int console)
{
  const SplitArgument a = Split(argument);
  if (!a.IsList()) {
    parameters.InputMeshKind = MeshKindOf(a.text, parameters.Mode);
    if (parameters.InputMeshKind == appMeshKind::None) {
      Report(console,
             "Input mesh single file should be .vtk, .inp or .cdb\n" + a.text + " is wrong\n");
      return 1;
    }
    return TakeExistingFile(a.text, parameters.InputMeshFileName, console);
  }
  parameters.InputMeshKind = appMeshKind::GenericText;
  if (TakeExistingFile(a.Before(), parameters.InputNodesFileName, console) != 0) {
    return 1;
  }
  return TakeExistingFile(a.After(), parameters.InputElementsFileName, console);
}

int appParseScalarSource(ruvoString argument, appCLIParameters& parameters, int console)
{
  const SplitArgument a = Split(argument);
  if (!a.IsList()) {
    const ruvoString absolute = appMakeAbsolutePath(a.text.c_str());
    // Folders are tested before extensions, so a directory called "scan.mha" is taken as a DICOM
    // folder.
    if (IsFolder(absolute)) {
      parameters.ScalarSourceKind = appScalarSourceKind::DicomFolder;
      parameters.DicomDirectory = absolute;
      return 0;
    }
    parameters.ScalarSourceKind = VolumeKindOf(a.text);
    if (parameters.ScalarSourceKind == appScalarSourceKind::None) {
      Report(console,
             "The Scalar Source file should be .vtk, .mha, .isq or .aim\n" + a.text +
               " is wrong\n");
      return 1;
    }
    parameters.ScalarSourceFileName = absolute;
    if (!appFileExists(absolute.GetCStr(), console)) {
      ReportNotFound(console, a.text);
      return 1;
    }
    return 0;
  }
  parameters.ScalarSourceKind = appScalarSourceKind::PlyAndBin;
  const std::string ply = a.Before();
  const std::string bin = a.After();
  // For each of the two files the extension is checked before existence, so a swapped pair is
  // reported as a wrong kind of file and not as a missing one.
  if (!EndsWith(ply, ".ply")) {
    Report(console,
           "The first file in StradView Scalar Source Modality should be .ply\n" + ply +
             " is wrong\n");
    return 1;
  }
  if (TakeExistingFile(ply, parameters.PlyFileName, console) != 0) {
    return 1;
  }
  if (!EndsWith(bin, ".bin")) {
    Report(console,
           "The second file in StradView Scalar Source Modality should be .bin\n" + bin +
             " is wrong\n");
    return 1;
  }
  return TakeExistingFile(bin, parameters.BinFileName, console);
}

int appParseConfiguration(ruvoString argument, appCLIParameters& parameters, int console)
{
  const SplitArgument a = Split(argument);
  // Only the trailing ';' is treated specially: one inside the text stays part of the file name.
  // The extension is not checked at this point.
  return TakeExistingFile(a.text, parameters.ConfigurationFileName, console);
}

namespace {
// One file of the generic output triple: as typed, its role, its member.
struct OutputMember
{
  std::string text;
  const char* role;
  ruvoString appCLIParameters::*path;
};

// Why the three files cannot be written as three files (a member left
// empty, one file named twice or three times, under any spelling): the
// lines of the block before the argument's own; empty when they can.
std::string OutputTripleProblem(const OutputMember (&members)[3], const appCLIParameters& p)
{
  for (const OutputMember& member : members) {
    // The typed text is tested, not the path, because an empty name has already become the working
    // directory there. "n.txt;;m.txt" is reported with the elements file missing.
    if (member.text.empty()) {
      return std::string("Output mesh file names must not be empty: the ") + member.role +
             " file is missing\n";
    }
  }
  for (int i = 0; i < 3; ++i) {
    // Gathers the roles that share the file of member i. For "a;b;a" the first pass finds nodes
    // and materials, so the name is reported as given twice. All three can only be found with i =
    // 0, since later passes look at fewer members.
    std::vector<const char*> roles{ members[i].role };
    for (int j = i + 1; j < 3; ++j) {
      if (SameFile((p.*members[i].path).GetCStr(), (p.*members[j].path).GetCStr())) {
        roles.push_back(members[j].role);
      }
    }
    if (roles.size() == 3) {
      return "Output mesh should contains three different files\n" + members[i].text +
             " is given as the nodes, the elements and the materials file\n";
    }
    if (roles.size() == 2) {
      return "Output mesh should contains three different files\n" + members[i].text +
             " is given twice, as the " + roles[0] + " and the " + roles[1] + " file\n";
    }
  }
  return std::string();
}
} // namespace

// Must run after the input parsers, because it ends with the check against their paths. One name
// takes its format from the extension and the mode; otherwise three names are needed, and they
// must be three different files. The outputs need not exist yet.
int appParseOutputMesh(ruvoString argument, appCLIParameters& parameters, int console)
{
  const SplitArgument a = Split(argument);
  if (!a.IsList()) {
    parameters.OutputMeshKind = MeshKindOf(a.text, parameters.Mode);
    if (parameters.OutputMeshKind != appMeshKind::None) {
      parameters.OutputMeshFileName = appMakeAbsolutePath(a.text.c_str());
      return appCheckOutputsAreNoInputs(parameters, 0, false, console);
    }
    Report(console,
           "Output mesh single file should be .vtk, .inp or .cdb\n" + a.text + " is wrong");
    return 1;
  }
  parameters.OutputMeshKind = appMeshKind::GenericText;
  // When the first and the last ';' are the same one, there are only two names. "n;e;" also ends
  // here, because Split has dropped its last ';'.
  if (a.text.find(';') == a.text.rfind(';')) {
    Report(console, "Output mesh should contains three files\n" + a.text + " is wrong\n");
    return 1;
  }
  const std::string rest = a.After();
  const std::string::size_type second = rest.find(';');
  const OutputMember members[] = {
    { a.Before(), "nodes", &appCLIParameters::OutputNodesFileName },
    { rest.substr(0, second), "elements", &appCLIParameters::OutputElementsFileName },
    { rest.substr(second + 1), "materials", &appCLIParameters::OutputMaterialsFileName },
  };
  // The paths have to be stored before OutputTripleProblem is called, as it compares the files
  // through these members.
  for (const OutputMember& member : members) {
    parameters.*member.path = appMakeAbsolutePath(member.text.c_str());
  }
  const std::string problem = OutputTripleProblem(members, parameters);
  if (!problem.empty()) {
    Report(console, problem + a.text + " is wrong\n");
    return 1;
  }
  return appCheckOutputsAreNoInputs(parameters, 0, false, console);
}

// Stores the number the argument starts with. Zero and negative values are accepted here; only
// text without a leading number and values that are not finite return 1, and the member is then
// left as it was.
int appParseElasticityGap(ruvoString argument, appCLIParameters& parameters, int /*console*/)
{
  double gap = 0.0;
  int used = 0;
  const char* text = argument.GetCStr();
  // A value that is not finite cannot separate cards: refused like text.
  if (std::sscanf(text, "%lf%n", &gap, &used) != 1 || !std::isfinite(gap)) {
    return 1;
  }
  // The leading number counts; what follows it is named, not refused.
  // sscanf also takes an exponent letter without digits ("1e"), which the
  // number does not hold: the scanner's end of it is where the rest starts.
  const char* end = text + std::strlen(text);
  // sscanf skips leading white space by itself, so the scanner has to start behind it too for the
  // two ends to be comparable.
  const char* start = ruvoScan::SkipSpaces(text, end);
  double scanned = 0.0;
  const char* stop = ruvoScan::Real(start, end, scanned, ruvoScan::CForms).Stop;
  // The scanner's end is used only if it read something and stopped earlier than sscanf. For "1e"
  // it stops after the "1", so "e" is named as not read; for "25abc" the rest is "abc". Trailing
  // spaces alone give no warning.
  const char* numberEnd = stop > start && stop < text + used ? stop : text + used;
  const char* rest = ruvoScan::SkipSpaces(numberEnd, end);
  if (*rest != '\0') {
    const std::string message = std::string("EGap \"") + text + "\" is read as " +
                                ruvoString(gap).GetCStr() + ", the number it starts with; \"" +
                                rest + "\" is not read";
    ruvoLogWarning(kSource, 318, message.c_str());
  }
  parameters.ElasticityGap = gap;
  return 0;
}

int appParseBackCalculation(ruvoString argument, appCLIParameters& parameters, int /*console*/)
{
  // Upper makes the comparison independent of case, so "on" and "On" both give 1. Any other word,
  // the empty one included, is refused and leaves the member unchanged.
  const std::string onOff = Upper(argument.GetCStr());
  if (onOff != "ON" && onOff != "OFF") {
    return 1;
  }
  parameters.BackCalculation = onOff == "ON" ? 1 : 0;
  return 0;
}

int appCommandLineMain(int argc, char** argv)
{
  const std::string dashes(80, '-');
  std::printf("%s\n", dashes.c_str());
  std::printf("                          QUORVEL Command Line Interface                        \n");
  std::printf("%s\n\n\n", dashes.c_str());

  const std::string first = Upper(argc > 1 ? argv[1] : "");
  const bool modeWord = first == "ANSYS" || first == "ABAQUS";
  appCLIParameters parameters;
  char** args = nullptr;
  if (argc == 7) {
    // Seven entries are the program name and six arguments, with no room for a mode word. If the
    // first argument is one, a later argument must be missing, so the line is refused here instead
    // of taking "ANSYS" as the mesh.
    if (modeWord) {
      std::printf("\n\nERROR: Wrong parameter!!!\n\n");
      appPrintUsage();
      return 1;
    }
    std::printf("Default mode: Ansys file format selected\n");
    // args points at the input mesh in both forms, so the loop below can use the same indices with
    // or without the mode word.
    args = argv + 1;
  } else if (argc == 8 && modeWord) {
    const bool abaqus = first == "ABAQUS";
    parameters.Mode = abaqus ? appFileFormatMode::Abaqus : appFileFormatMode::Ansys;
    std::printf(abaqus ? "Abaqus file format selected\n" : "Ansys file format selected\n");
    args = argv + 2;
  } else {
    std::printf("\n\nERROR: Wrong parameter number!!!\n\n");
    appPrintUsage();
    return 1;
  }
  // Sends the lines printed so far on their way before the parsers start to report.
  std::fflush(stdout);

  // In argument order; the first rejected argument prints its line and stops.
  struct Check
  {
    // All parsers share this signature so that they fit one table, which is why some take a
    // console argument they do not use.
    int (*parse)(ruvoString, appCLIParameters&, int);
    const char* message;
  };
  // The order matters beyond the messages: the output entry compares its files with what the three
  // entries before it have stored, so it must not move ahead of them.
  const Check checks[] = {
    { &appParseInputMesh, "\n\nERROR: Wrong Input Mesh parameter!!!\n\n" },
    { &appParseScalarSource, "\n\nERROR: Wrong Scalar Source parameter!!!\n\n" },
    { &appParseConfiguration, "\n\nERROR: Wrong Configuration file parameter!!!\n\n" },
    { &appParseOutputMesh, kWrongOutputMesh },
    { &appParseElasticityGap, "EGap must be a numeric value\n" },
    { &appParseBackCalculation, "Density Back Calculation must be ON or OFF\n" },
  };
  // The 6 must match both the rows of the table and the arguments that the count check guarantees.
  // The last parameter, 1, makes the parsers print error blocks instead of opening dialogs.
  for (int k = 0; k < 6; ++k) {
    if (checks[k].parse(ruvoString(args[k]), parameters, 1) != 0) {
      std::printf("%s", checks[k].message);
      std::fflush(stdout);
      return 1;
    }
  }

  // Reached only with all arguments accepted, so a refused command line ends at its normal
  // priority.
  ruvoProcessPriority::RaiseToHigh();
  const int result = appRunQuorvel(parameters, nullptr, true);
  std::fflush(stdout);
  // An output refused during the run ends like one refused by the parser, with the same line and
  // status 1. This has to be tested before the return below, which turns any other nonzero result
  // into 2.
  if (result == appRunOutputRefused) {
    std::printf("%s", kWrongOutputMesh);
    std::fflush(stdout);
    return 1;
  }
  return result != 0 ? 2 : 0;
}

// appCLIParameters: the validated command line of the console tool, filled by
// the argument parsers and handed by value to the run driver. The parsers
// decide every format once (from the extension and the mode); the run driver
// only reads the kinds. Paths are absolute once filled; members the chosen
// form does not use stay empty.
#ifndef appCLIParameters_h
#define appCLIParameters_h

#include "ruvoString.h"

// How ".inp" files are read and written.
enum class appFileFormatMode
{
  Ansys,
  Abaqus
};

// Format of the input or the output mesh. None: no format fits the name, so
// no importer (or writer) runs.
enum class appMeshKind
{
  None,
  AnsysCDB,
  AnsysInput,
  AbaqusInput,
  VTK,
  GenericText // nodes;elements in, nodes;elements;materials out
};

// Form of the CT source. None: no format fits the name.
enum class appScalarSourceKind
{
  None,
  DicomFolder,
  PlyAndBin,
  VTK,
  MetaImage,
  Scanco
};

struct appCLIParameters
{
  appFileFormatMode Mode = appFileFormatMode::Ansys;
  appMeshKind InputMeshKind = appMeshKind::None;
  ruvoString InputMeshFileName;
  ruvoString InputNodesFileName;
  ruvoString InputElementsFileName;
  appScalarSourceKind ScalarSourceKind = appScalarSourceKind::None;
  ruvoString ScalarSourceFileName;
  ruvoString DicomDirectory;
  ruvoString PlyFileName;
  ruvoString BinFileName;
  ruvoString ConfigurationFileName;
  appMeshKind OutputMeshKind = appMeshKind::None;
  ruvoString OutputMeshFileName;
  ruvoString OutputNodesFileName;
  ruvoString OutputElementsFileName;
  ruvoString OutputMaterialsFileName;
  // Minimum modulus gap between two material cards.
  double ElasticityGap = 0.0;
  // 1: each card's density is computed back from its modulus.
  int BackCalculation = 0;
};

#endif

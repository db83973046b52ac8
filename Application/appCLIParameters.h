// appCLIParameters: the validated command line of the console tool, filled by
// the argument parsers and handed by value to the run driver. Paths are
// absolute once filled; members the chosen form does not use stay empty.
#ifndef appCLIParameters_h
#define appCLIParameters_h

#include "ruvoString.h"

struct appCLIParameters
{
  int InputMeshKind = 1; // 1 one file, 0 nodes;elements
  ruvoString InputMeshFileName;
  ruvoString InputNodesFileName;
  ruvoString InputElementsFileName;
  int ScalarSourceKind = 2; // 0 DICOM folder, 1 PLY + .bin, 2 one volume file
  ruvoString ScalarSourceFileName;
  ruvoString DicomDirectory;
  ruvoString PlyFileName;
  ruvoString BinFileName;
  ruvoString ConfigurationFileName;
  int OutputMeshKind = 1; // 1 one file, 0 nodes;elements;materials
  ruvoString OutputMeshFileName;
  ruvoString OutputNodesFileName;
  ruvoString OutputElementsFileName;
  ruvoString OutputMaterialsFileName;
};

#endif

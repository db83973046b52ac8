# Third-party packages, all from Debian. Each becomes an imported or
# interface target so the layer libraries link them by name.

find_package(VTK 9.1 REQUIRED COMPONENTS
  CommonCore CommonMath CommonTransforms CommonDataModel CommonExecutionModel
  CommonComputationalGeometry CommonMisc CommonSystem
  FiltersCore FiltersGeneral FiltersGeometry FiltersSources FiltersExtraction
  ImagingCore IOCore IOLegacy IOPLY IOImage RenderingCore
  RenderingAnnotation RenderingFreeType RenderingOpenGL2 RenderingUI InteractionStyle
  RenderingVolume RenderingVolumeOpenGL2)

find_package(wxWidgets REQUIRED COMPONENTS core base)
if(NOT TARGET Quorvel::wx)
  add_library(Quorvel::wx INTERFACE IMPORTED)
  target_include_directories(Quorvel::wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(Quorvel::wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_link_libraries(Quorvel::wx INTERFACE ${wxWidgets_LIBRARIES})
  if(wxWidgets_CXX_FLAGS)
    separate_arguments(_wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
    target_compile_options(Quorvel::wx INTERFACE ${_wx_flags})
  endif()
endif()

find_package(Threads REQUIRED)
# TBB runs the parallel loops (VTK's own loops use it too).
find_package(TBB REQUIRED)
find_package(GTest REQUIRED)

find_package(XercesC 3.2 REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)

# ITK: the numerics library (vnl) for the data objects, and image reading
# (MetaImage) with the VTK export filter for the importers.
find_package(ITK 5.2 REQUIRED COMPONENTS ITKVNL)
if(NOT TARGET Quorvel::vnl)
  add_library(Quorvel::vnl INTERFACE IMPORTED)
  target_include_directories(Quorvel::vnl SYSTEM INTERFACE ${ITK_INCLUDE_DIRS})
  target_link_libraries(Quorvel::vnl INTERFACE ${ITK_LIBRARIES})
endif()
find_package(ITK 5.2 REQUIRED COMPONENTS ITKCommon ITKIOImageBase ITKIOMeta ITKVTK)
if(NOT TARGET Quorvel::itkio)
  add_library(Quorvel::itkio INTERFACE IMPORTED)
  target_include_directories(Quorvel::itkio SYSTEM INTERFACE ${ITK_INCLUDE_DIRS})
  target_link_libraries(Quorvel::itkio INTERFACE ${ITK_LIBRARIES})
endif()

# ITK's region growing (connected threshold) for the segmentation pipe.
find_package(ITK 5.2 REQUIRED COMPONENTS ITKCommon ITKRegionGrowing)
if(NOT TARGET Quorvel::itkregion)
  add_library(Quorvel::itkregion INTERFACE IMPORTED)
  target_include_directories(Quorvel::itkregion SYSTEM INTERFACE ${ITK_INCLUDE_DIRS})
  target_link_libraries(Quorvel::itkregion INTERFACE ${ITK_LIBRARIES})
endif()

# ITK's simplex meshes (the stent mesh builder) and the deformable
# simplex-mesh filter (the stent deployment).
find_package(ITK 5.2 REQUIRED COMPONENTS ITKCommon ITKMesh ITKDeformableMesh)
if(NOT TARGET Quorvel::itkmesh)
  add_library(Quorvel::itkmesh INTERFACE IMPORTED)
  target_include_directories(Quorvel::itkmesh SYSTEM INTERFACE ${ITK_INCLUDE_DIRS})
  target_link_libraries(Quorvel::itkmesh INTERFACE ${ITK_LIBRARIES})
endif()

# GDCM decodes the DICOM slices (every transfer syntax it supports).
find_package(GDCM 3.0 REQUIRED)
if(NOT TARGET Quorvel::gdcm)
  add_library(Quorvel::gdcm INTERFACE IMPORTED)
  target_link_libraries(Quorvel::gdcm INTERFACE gdcmMSFF gdcmDSED gdcmCommon)
endif()

# dcmtk's parser checks the structure of every DICOM file before GDCM reads
# it (only its data-set module and the two base libraries under it).
find_package(DCMTK 3.6 REQUIRED CONFIG)
if(NOT TARGET Quorvel::dcmtk)
  add_library(Quorvel::dcmtk INTERFACE IMPORTED)
  target_link_libraries(Quorvel::dcmtk INTERFACE DCMTK::dcmdata DCMTK::oflog DCMTK::ofstd)
endif()

# The off-screen graphics context of the volume slicer: GLX (with X11) when
# a display exists, EGL's surfaceless platform otherwise; GLEW loads the GL
# entry points.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL GLX)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)

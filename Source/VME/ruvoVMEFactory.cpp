/*
 * Fills an object factory with a fixed table of types, so that objects can be created from a type
 * name. Each row couples a name with a creator, and the rows of nodes add a picture function,
 * whose presence tells the constructor which way to register the row. GetInstance first makes the
 * single instance, whose constructor works through the whole table, and then lets Initialize hand
 * it to the object factory's list. The node names and the registered flag are kept outside the
 * instance, shared by the class.
 */
#include "ruvoVMEFactory.h"

#include "ruvoLog.h"
#include "ruvoPictureFactory.h"

#include "qxaApplicationLayout.h"
#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAttributeSegmentationVolume.h"
#include "ruvoAttributeTraceability.h"
#include "ruvoTagArray.h"
#include "ruvoVMEAnalog.h"
#include "ruvoVMEExternalData.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEImage.h"
#include "ruvoVMEInfoText.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELabeledVolume.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEMaps.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeter.h"
#include "ruvoVMEPointCloud.h"
#include "ruvoVMEPointSet.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMEPolylineEditor.h"
#include "ruvoVMEPolylineGraph.h"
#include "ruvoVMEPolylineSpline.h"
#include "ruvoVMEProber.h"
#include "ruvoVMERawMotionData.h"
#include "ruvoVMERefSys.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEScalar.h"
#include "ruvoVMEScalarMatrix.h"
#include "ruvoVMESegmentationVolume.h"
#include "ruvoVMESlicer.h"
#include "ruvoVMESurface.h"
#include "ruvoVMESurfaceEditor.h"
#include "ruvoVMESurfaceParametric.h"
#include "ruvoVMEStent.h"
#include "ruvoVMEVector.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoVMEVolumeRGB.h"
#include "ruvoVMEWrappedMeter.h"

#include <algorithm>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEFactory";

typedef const char* const* (*PictureFunction)();

// One registration: a node type has a picture function, any other type none.
struct Registration
{
  const char* TypeName;
  const char* Description;
  ruvoObjectFactory::CreateFunction Create;
  PictureFunction Picture;
};

// Gives each type a plain function returning ruvoObject*, as the table needs; the address of a
// T::New that returns T* would not convert to that pointer type.
template<class T>
ruvoObject* Create()
{
  return T::New();
}

template<class T>
Registration Object(const char* description)
{
  return { T::GetStaticTypeName(), description, &Create<T>, nullptr };
}

// T needs a static GetIcon. A class that declares none of its own takes the one it inherits, and
// so its base's picture.
template<class T>
Registration Node(const char* description)
{
  return { T::GetStaticTypeName(), description, &Create<T>, &T::GetIcon };
}

// Every type, in registration order.
const Registration* Registrations(std::size_t& count)
{
  // Built on the first call and kept for the whole run, so the returned pointer stays valid. A new
  // type needs one row here, and the position of a Node row sets its place in GetVMENames.
  static const Registration list[] = {
    Object<ruvoTagArray>("a basic kind of attribute used to store key-value pairs"),
    Object<ruvoVMEItemVTK>("a VME item storing VTK datasets"),
    Object<ruvoVMEItemScalarMatrix>("a VME item storing matrix scalar data through vnl matrix"),
    Object<qxaMeter>("Meter attributes"),
    Object<qxaMaterial>("Material attributes"),
    Object<qxaVolumeMaterial>("Volume material attributes"),
    Object<qxaApplicationLayout>("Applycation layout attributes"),
    Object<ruvoAttributeTraceability>("Trial event attributes"),
    Node<ruvoVMERoot>("Root"),
    Node<ruvoVMEExternalData>("External data."),
    Node<ruvoVMEGroup>("Group"),
    Node<ruvoVMEGeneric>("Generic"),
    Node<ruvoVMEImage>("Image"),
    Node<ruvoVMEMesh>("Mesh"),
    Node<ruvoVMESurface>("Surface"),
    Node<ruvoVMEPointCloud>("Point Cloud"),
    Node<ruvoVMESurfaceParametric>("Parametric Surface"),
    Node<ruvoVMEVolumeGray>("Volume"),
    Node<ruvoVMEVolumeRGB>("Volume RGB"),
    Node<ruvoVMEPolyline>("Polyline"),
    Node<ruvoVMEPolylineSpline>("Spline"),
    Node<ruvoVMEMeter>("Meter"),
    Node<ruvoVMEInfoText>("Text"),
    Node<ruvoVMELandmark>("Landmark"),
    Node<ruvoVMELandmarkCloud>("Landmark Cloud"),
    Node<ruvoVMEProber>("Prober"),
    Node<ruvoVMEPointSet>("Point set"),
    Node<ruvoVMERefSys>("Reference System"),
    Node<ruvoVMEScalar>("Scalar"),
    Node<ruvoVMEScalarMatrix>("Scalar Matrix"),
    Node<ruvoVMESlicer>("Slicer"),
    Node<ruvoVMEVector>("Vector"),
    Object<ruvoAttributeSegmentationVolume>("Segmentation Volume attributes"),
    Node<ruvoVMEWrappedMeter>("Wrapped Meter"),
    Node<ruvoVMEPolylineGraph>("Polyline Graph"),
    Node<ruvoVMEPolylineEditor>("Polyline Editor"),
    Node<ruvoVMESurfaceEditor>("Surface Editor"),
    Node<ruvoVMELabeledVolume>("Labeled Volume"),
    Node<ruvoVMEMaps>("VME representing density-distace surface scalars"),
    Node<ruvoVMESegmentationVolume>("Segmented Volume"),
    Node<ruvoVMERawMotionData>("Raw Motion Data"),
    Node<ruvoVMEAnalog>("EMG scalar data"),
    Node<ruvoVMEStent>("Stent"),
  };
  count = sizeof(list) / sizeof(list[0]);
  return list;
}

std::vector<std::string>& NodeNames()
{
  // Made on first use, so the list exists however early a registration happens.
  static std::vector<std::string> names;
  return names;
}

// Says that the instance was handed to the object factory's list, which is a separate step from
// its being made.
bool g_Registered = false;

// The one instance, made once (a function-local static).
ruvoVMEFactory* Instance()
{
  // The constructor runs inside this initialization, so it must not call GetInstance or
  // Initialize: entering a static's initialization again from within itself is undefined.
  static ruvoVMEFactory* instance = ruvoVMEFactory::New();
  return instance;
}

} // namespace

ruvoVMEFactory::ruvoVMEFactory()
{
  std::size_t count = 0;
  const Registration* list = Registrations(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Registration& entry = list[i];
    // Types without a picture function stay out of the node name list, so GetVMENames does not
    // report the attributes, the tag array or the data items.
    if (entry.Picture == nullptr) {
      RegisterNewObject(entry.TypeName, entry.Description, entry.Create);
      continue;
    }
    RegisterNewVME(entry.TypeName, entry.Description, entry.Create);
    // Tested while the instance is being built, which happens once: pictures that come into use
    // later are not added by this loop.
    if (!ruvoPictureFactory::GetPicsInitialized()) {
      continue;
    }
    const char* const* picture = entry.Picture();
    // Only the picture is skipped; the type was registered above and can still be created.
    if (picture == nullptr) {
      std::string message = std::string("No picture for the type ") + entry.TypeName +
                            ": it is shown with the picture factory's default.";
      ruvoLogWarning(kSource, 160, message.c_str());
      continue;
    }
    ruvoPictureFactory::GetPictureFactory()->AddVmePic(entry.TypeName, picture);
  }
}

ruvoVMEFactory* ruvoVMEFactory::GetInstance()
{
  ruvoVMEFactory* instance = Instance();
  // On the first call this registers the instance just made; later calls find the flag set and
  // change nothing.
  Initialize();
  return instance;
}

int ruvoVMEFactory::Initialize()
{
  if (g_Registered) {
    return 0;
  }
  ruvoVMEFactory* instance = Instance();
  if (instance == nullptr) {
    return 1;
  }
  // Set before the call below, so an Initialize reached again from within RegisterFactory returns
  // 0 at once instead of registering twice.
  g_Registered = true;
  RegisterFactory(instance);
  return 0;
}

const std::vector<std::string>& ruvoVMEFactory::GetVMENames()
{
  // A reference to the live list: names registered later show up in it, and they may invalidate
  // iterators a caller still holds.
  return NodeNames();
}

void ruvoVMEFactory::RegisterNewVME(const char* typeName,
                                    const char* description,
                                    CreateFunction createFunction)
{
  // A null name must be stopped here, since the search below compares it with strings.
  if (typeName == nullptr) {
    return;
  }
  std::vector<std::string>& names = NodeNames();
  // The list belongs to the class, not to one instance, so a name counts as taken whichever
  // instance registered it. A repeated name leaves both the list and the first creator unchanged.
  if (std::find(names.begin(), names.end(), typeName) != names.end()) {
    return;
  }
  names.emplace_back(typeName);
  RegisterNewObject(typeName, description, createFunction);
}

/*
 * Stores flat images over time and keeps a lookup-table material in step with the image output.
 * The material lives in the node's attributes and the output only refers to it, so GetOutput and
 * CreateMaterial each connect the two, whichever runs first. Data given as a general data object
 * is tested for type and flatness before the generic node stores it.
 */
#include "ruvoVMEImage.h"

#include "qxaMaterial.h"
#include "ruvoVMEOutputImage.h"

#include <vtkImageData.h>

namespace {

static const char* const kIcon[] = {
  "15 15 4 1",       "  c None",        "o c #303030",     "+ c #E0E0E0",     ". c #808080",
  "               ", " ooooooooooooo ", " o...+++...++o ", " o...+++...++o ", " o...+++...++o ",
  " o+++...+++..o ", " o+++...+++..o ", " o+++...+++..o ", " o...+++...++o ", " o...+++...++o ",
  " o...+++...++o ", " o+++...+++..o ", " o+++...+++..o ", " ooooooooooooo ", "               "
};

} // namespace

ruvoVMEImage::ruvoVMEImage() = default;

ruvoVMEImage::~ruvoVMEImage() = default;

const char* const* ruvoVMEImage::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMEImage::GetOutput()
{
  if (m_Output == nullptr) {
    // A material that exists already (restored, or kept over a shutdown)
    // is shown too.
    ruvoVMEOutputImage* output = ruvoVMEOutputImage::New();
    output->SetMaterial(qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes")));
    SetOutput(output);
  }
  return m_Output;
}

ruvoString ruvoVMEImage::GetVisualPipe()
{
  return ruvoString("ruvoPipeImage3D");
}

int ruvoVMEImage::SetData(vtkDataObject* data, double t, int mode)
{
  // The cast also turns a null pointer away.
  vtkImageData* image = vtkImageData::SafeDownCast(data);
  if (image == nullptr) {
    return 1;
  }
  // Flat along at least one axis, from the extent (not brought up to date).
  int extent[6];
  image->GetExtent(extent);
  bool flat = false;
  for (int axis = 0; axis < 3; ++axis) {
    // An axis has max - min + 1 samples: the extent 0..255, 0..255, 0..0 gives 256, 256 and 1 and
    // is accepted, while 0..9 on every axis is refused. An empty extent of 0..-1 counts 0 samples
    // and is not flat either.
    flat = flat || extent[2 * axis + 1] - extent[2 * axis] + 1 == 1;
  }
  if (!flat) {
    return 1;
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEImage::SetData(vtkImageData* data, double t, int mode)
{
  return ruvoVMEGeneric::SetData(data, t, mode);
}

qxaMaterial* ruvoVMEImage::CreateMaterial()
{
  qxaMaterial* material = qxaMaterial::New();
  material->m_MaterialType = qxaMaterial::MATERIAL_LOOKUP_TABLE;
  // Attached before GetOutput is called, so an output made by that call finds the material
  // already; one that existed before gets it from the SetMaterial below.
  SetAttribute("MaterialAttributes", material);
  if (ruvoVMEOutputImage* output = ruvoVMEOutputImage::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return material;
}

qxaMaterial* ruvoVMEImage::GetMaterial()
{
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes"));
  return material != nullptr ? material : CreateMaterial();
}

int ruvoVMEImage::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  // A material that came with a restored node is kept.
  if (GetAttribute("MaterialAttributes") == nullptr) {
    CreateMaterial();
  }
  return 0;
}

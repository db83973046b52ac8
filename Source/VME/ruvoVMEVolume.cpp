/*
 * Holds what the volume nodes share: the test for volumetric data, the log message for refused
 * data, the output and the volume material. A derived SetData applies its own test and then calls
 * the one here, which checks the class again and hands the data to ruvoVMEGeneric. The output is
 * made by the first GetOutput and the material by the first GetMaterial, which InternalInitialize
 * calls. Refused data gives 1.
 */
#include "ruvoVMEVolume.h"

#include "qxaVolumeMaterial.h"
#include "ruvoLog.h"
#include "ruvoVMEOutputVolume.h"

#include <vtkDataObject.h>

#include <string>

namespace {

// The first string gives 15 columns, 15 rows, 99 colours and two characters per pixel, so 99
// colour lines and 15 rows of 30 characters have to follow. An XPM reader counts by these numbers,
// so a change to the colours or the size must change them too.
static const char* const kIcon[] = { "15 15 99 2",
                                     "AA c None",
                                     "AB c #000000",
                                     "AC c #030303",
                                     "AD c #050505",
                                     "AE c #080808",
                                     "AF c #0B0B0B",
                                     "AG c #0D0D0D",
                                     "AH c #101010",
                                     "AI c #121212",
                                     "AJ c #151515",
                                     "AK c #181818",
                                     "AL c #1A1A1A",
                                     "AM c #1D1D1D",
                                     "AN c #202020",
                                     "AO c #222222",
                                     "AP c #252525",
                                     "AQ c #272727",
                                     "AR c #2A2A2A",
                                     "AS c #2D2D2D",
                                     "AT c #2F2F2F",
                                     "AU c #323232",
                                     "AV c #353535",
                                     "AW c #373737",
                                     "AX c #3A3A3A",
                                     "AY c #3C3C3C",
                                     "AZ c #3F3F3F",
                                     "Aa c #424242",
                                     "Ab c #444444",
                                     "Ac c #474747",
                                     "Ad c #4A4A4A",
                                     "Ae c #4C4C4C",
                                     "Af c #4F4F4F",
                                     "Ag c #515151",
                                     "Ah c #545454",
                                     "Ai c #575757",
                                     "Aj c #595959",
                                     "Ak c #5C5C5C",
                                     "Al c #5F5F5F",
                                     "Am c #616161",
                                     "An c #646464",
                                     "Ao c #676767",
                                     "Ap c #696969",
                                     "Aq c #6C6C6C",
                                     "Ar c #6E6E6E",
                                     "As c #717171",
                                     "At c #747474",
                                     "Au c #767676",
                                     "Av c #797979",
                                     "Aw c #7C7C7C",
                                     "Ax c #7E7E7E",
                                     "Ay c #818181",
                                     "Az c #838383",
                                     "BA c #868686",
                                     "BB c #898989",
                                     "BC c #8B8B8B",
                                     "BD c #8E8E8E",
                                     "BE c #919191",
                                     "BF c #939393",
                                     "BG c #969696",
                                     "BH c #989898",
                                     "BI c #9B9B9B",
                                     "BJ c #9E9E9E",
                                     "BK c #A0A0A0",
                                     "BL c #A3A3A3",
                                     "BM c #A6A6A6",
                                     "BN c #A8A8A8",
                                     "BO c #ABABAB",
                                     "BP c #AEAEAE",
                                     "BQ c #B0B0B0",
                                     "BR c #B3B3B3",
                                     "BS c #B5B5B5",
                                     "BT c #B8B8B8",
                                     "BU c #BBBBBB",
                                     "BV c #BDBDBD",
                                     "BW c #C0C0C0",
                                     "BX c #C3C3C3",
                                     "BY c #C5C5C5",
                                     "BZ c #C8C8C8",
                                     "Ba c #CACACA",
                                     "Bb c #CDCDCD",
                                     "Bc c #D0D0D0",
                                     "Bd c #D2D2D2",
                                     "Be c #D5D5D5",
                                     "Bf c #D8D8D8",
                                     "Bg c #DADADA",
                                     "Bh c #DDDDDD",
                                     "Bi c #DFDFDF",
                                     "Bj c #E2E2E2",
                                     "Bk c #E5E5E5",
                                     "Bl c #E7E7E7",
                                     "Bm c #EAEAEA",
                                     "Bn c #EDEDED",
                                     "Bo c #EFEFEF",
                                     "Bp c #F2F2F2",
                                     "Bq c #F4F4F4",
                                     "Br c #F7F7F7",
                                     "Bs c #FAFAFA",
                                     "Bt c #FCFCFC",
                                     "Bu c #FFFFFF",
                                     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                     "AAAAAAAABlBmBnBoBpBqBrAAAAAAAA",
                                     "AAAAAABkBlBmBnBoBpBqAAAAAAAYAA",
                                     "AAAABjBkBlBmBnBoBpAAAAAAAaAaAa",
                                     "AABiBjBkBlBmBnBoAAAAAAAAAcAcAc",
                                     "AAAAAAAAAoArAuAxBABDBGBJAeAeAe",
                                     "AAAAAAAAAsAvAyBBBEBHBKBNAgAgAg",
                                     "AAAAAAAAAwAzBCBFBIBLBOBRAiAiAi",
                                     "AAAAAAAABABDBGBJBMBPBSBVAkAkAk",
                                     "AAAAAAAABEBHBKBNBQBTBWBZAmAmAm",
                                     "AAAAAAAABIBLBOBRBUBXBaBdAoAoAo",
                                     "AAAAAAAABMBPBSBVBYBbBeBhAqAqAq",
                                     "AAAAAAAABQBTBWBZBcBfBiBlAsAsAs",
                                     "AAAAAAAABUBXBaBdBgBjBmBpAuAuAu",
                                     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" };

} // namespace

ruvoVMEVolume::ruvoVMEVolume() = default;

ruvoVMEVolume::~ruvoVMEVolume() = default;

const char* const* ruvoVMEVolume::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMEVolume::GetOutput()
{
  // Made late, so m_Output stays null until someone asks; GetMaterial reads the member directly
  // and copes with that.
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputVolume::New());
  }
  return m_Output;
}

ruvoString ruvoVMEVolume::GetVisualPipe()
{
  return ruvoString("ruvoPipeBox");
}

// Joins the node's type name and the class of the data into one line; for a vtkPolyData it ends in
// " :vtkPolyData". Source and line come from the caller, so the log names the SetData that refused
// the data and not this helper.
void ruvoVMEVolume::LogWrongData(vtkDataObject* data, const char* source, int line)
{
  // While the node is probing, the refusal is silent; the SetData methods still return 1, so the
  // result does not depend on the message.
  if (IsProbing()) {
    return;
  }
  std::string message = "Trying to set the wrong type of data inside a ";
  message += GetTypeName();
  message += " :";
  message += data != nullptr ? data->GetClassName() : "NULL";
  ruvoLogError(source, line, message.c_str());
}

// IsA accepts derived classes too, so a vtkStructuredPoints passes as a vtkImageData, while a
// vtkPolyData fails all three tests. Nothing is updated here: a derived class that has to inspect
// the scalars updates the data before it calls this method.
int ruvoVMEVolume::SetData(vtkDataObject* data, double t, int mode)
{
  if (data != nullptr && (data->IsA("vtkImageData") || data->IsA("vtkRectilinearGrid") ||
                          data->IsA("vtkUnstructuredGrid"))) {
    // The qualified call goes straight to the generic store. An unqualified one would dispatch to
    // a derived override, which calls this method again, without end.
    return ruvoVMEGeneric::SetData(data, t, mode);
  }
  // Null is refused without a message.
  if (data != nullptr) {
    LogWrongData(data, "Source\\VME\\ruvoVMEVolume", 98);
  }
  return 1;
}

// Looks the material up by name on each call and keeps no pointer in a member. A missing attribute
// and one of another class both leave the cast at null, and in either case a new material is set
// under the same name.
qxaVolumeMaterial* ruvoVMEVolume::GetMaterial()
{
  qxaVolumeMaterial* material =
    qxaVolumeMaterial::SafeDownCast(GetAttribute("VolumeMaterialAttributes"));
  if (material == nullptr) {
    material = qxaVolumeMaterial::New();
    SetAttribute("VolumeMaterialAttributes", material);
    // Reads m_Output instead of calling GetOutput, so asking for the material does not create an
    // output. With no output, or one of another class, the cast gives null and the step is
    // skipped.
    if (ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::SafeDownCast(m_Output)) {
      output->SetMaterial(material);
    }
  }
  return material;
}

int ruvoVMEVolume::InternalInitialize()
{
  // The base has to succeed first; its failure is passed on as 1 and no material is made.
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  // Called for its effect: the material exists once initialization has succeeded.
  GetMaterial();
  return 0;
}

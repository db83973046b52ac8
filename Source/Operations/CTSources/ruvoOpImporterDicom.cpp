/*
 * Holds the importer's lifecycle: construction, copying, the test whether a node is accepted,
 * placing the output in the tree, and cleanup. OpStop and the destructor release largely the same
 * objects, so OpStop sets each pointer it releases to null and the destructor then skips it. In
 * both, the crop interactor goes before the wizard, whose crop page holds the renderer it draws
 * in.
 */
#include "ruvoOpImporterDicom.h"

#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoDicomStudyList.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoGUIWizard.h"
#include "ruvoGUIWizardPageNew.h"
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoRWI.h"
#include "ruvoTagArray.h"
#include "ruvoTextMode.h"
#include "ruvoVMEVolumeGray.h"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>
#include <vtkTextMapper.h>
#include <vtkTexture.h>

#include <cstring>
#include <vector>

namespace {
// Deletes a VTK object and forgets it.
template<class T>
void ReleaseVTK(T*& object)
{
  if (object) {
    object->Delete();
    // The pointer is taken by reference, so clearing it here makes a second release do nothing.
    object = nullptr;
  }
}
} // namespace

ruvoOpImporterDicom::ruvoOpImporterDicom(const char* label, bool singleVolume)
  : ruvoOp(label)
  , m_SingleVolume(singleVolume)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterDicom::~ruvoOpImporterDicom()
{
  // The crop interactor leaves the crop page's renderer before the wizard
  // goes.
  if (m_CropInteractor) {
    if (m_Mouse) {
      // Detached before the reference is dropped, so the device is not left with an observer that
      // may be gone.
      m_Mouse->RemoveObserver(m_CropInteractor);
    }
    m_CropInteractor->UnRegister(this);
    m_CropInteractor = nullptr;
  }
  // Needed here too, because OpStop leaves the wizard alone in text mode.
  DestroyWizard();
  if (m_SlicePlane) {
    m_SlicePlane->Delete();
  }
  ClearStudies();
  if (m_TagArray) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  if (m_SliceImage) {
    m_SliceImage->Delete();
  }
  if (m_SliceActor) {
    m_SliceActor->Delete();
  }
  if (m_SliceMapper) {
    m_SliceMapper->Delete();
  }
  if (m_SliceTexture) {
    m_SliceTexture->Delete();
  }
  if (m_SliceLookupTable) {
    m_SliceLookupTable->Delete();
  }
  if (m_TextActor) {
    m_TextActor->Delete();
  }
  if (m_TextMapper) {
    m_TextMapper->Delete();
  }
  if (m_BuiltOutput) {
    // OpStop does not touch this reference, so the built output stays alive after the run until
    // this point.
    m_BuiltOutput->UnRegister(this);
    m_BuiltOutput = nullptr;
  }
}

const char** ruvoOpImporterDicom::GetIcon()
{
  // A stack of slices.
  static const char* icon[] = { "11 11 3 1",   "  c None",    ". c #000000", "o c #A0A0A0",
                                "   ........", "   .oooooo.", "  ........o", "  .oooooo.o",
                                " ........o.", " .oooooo.o.", "........o. ", ".oooooo.o. ",
                                ".oooooo..  ", ".oooooo.   ", "........   " };
  return icon;
}

// The copy shares the settings object and takes over nothing of the scan, the selection or the
// output.
ruvoOp* ruvoOpImporterDicom::Copy()
{
  ruvoOpImporterDicom* copy = new ruvoOpImporterDicom(m_Label.GetCStr(), m_SingleVolume);
  copy->m_Setting = m_Setting;
  return copy;
}

void ruvoOpImporterDicom::SetSettings(ruvoGUIDicomSettings* settings)
{
  m_Setting = settings;
}

ruvoGUIDicomSettings* ruvoOpImporterDicom::GetSettings() const
{
  // Gives null when no settings are set or when they are of another type.
  return dynamic_cast<ruvoGUIDicomSettings*>(m_Setting);
}

bool ruvoOpImporterDicom::IsTextMode() const
{
  return m_TestMode || ruvoGetTextMode() || !ruvoCanShowDialogs();
}

bool ruvoOpImporterDicom::Accept(ruvoVME* node)
{
  if (!m_SingleVolume || !node) {
    return true;
  }
  ruvoVME* root = node->GetRoot();
  if (!root) {
    root = node;
  }
  // Walks the whole tree from its root with an explicit stack instead of recursion, so a gray
  // volume anywhere in it counts, not just one below `node`.
  std::vector<ruvoVME*> pending(1, root);
  while (!pending.empty()) {
    ruvoVME* current = pending.back();
    pending.pop_back();
    // Compares the exact type name, so a type that reports a different name does not count.
    if (std::strcmp(current->GetTypeName(), "ruvoVMEVolumeGray") == 0) {
      return false;
    }
    for (int i = current->GetNumberOfChildren() - 1; i >= 0; --i) {
      pending.push_back(current->GetChild(i));
    }
  }
  return true;
}

void ruvoOpImporterDicom::OpDo()
{
  // The parent test makes a repeated call do nothing once the output is in place.
  if (m_Output && m_Input && m_Output->GetParent() != m_Input) {
    m_Output->ReparentTo(m_Input);
  }
}

void ruvoOpImporterDicom::OpStop(int result)
{
  if (m_CropInteractor && m_Mouse) {
    m_Mouse->RemoveObserver(m_CropInteractor);
  }
  ruvoGUIWizardPageNew* pages[] = { m_LoadPage, m_CropWizardPage };
  for (ruvoGUIWizardPageNew* page : pages) {
    if (page && page->GetRWI()) {
      // The actors leave both renderers before the importer drops its references to them below.
      page->GetRWI()->GetFrontRenderer()->RemoveActor(m_SliceActor);
      page->GetRWI()->GetFrontRenderer()->RemoveActor(m_TextActor);
      page->SetSliceActor(nullptr);
    }
  }
  ReleaseVTK(m_SliceTexture);
  ReleaseVTK(m_SliceLookupTable);
  ReleaseVTK(m_SlicePlane);
  ReleaseVTK(m_SliceMapper);
  ReleaseVTK(m_SliceActor);
  ReleaseVTK(m_TextMapper);
  ReleaseVTK(m_TextActor);
  if (m_TagArray) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  if (m_CropInteractor) {
    // Its outline leaves the crop page's renderer with it.
    m_CropInteractor->UnRegister(this);
    m_CropInteractor = nullptr;
  }
  ClearStudies();
  if (!IsTextMode()) {
    DestroyWizard();
  }
  if (m_SliceImage) {
    m_SliceImage->Delete();
    m_SliceImage = nullptr;
  }
  // Called last, so the importer's own cleanup is complete when the base class ends the operation.
  ruvoOp::OpStop(result);
}

void ruvoOpImporterDicom::ClearStudies()
{
  delete m_StudyList;
  m_StudyList = nullptr;
  m_SetAside.clear();
  // The selection is only cleared, not deleted, and goes together with the list so that no series
  // outlasts its scan. An index of -1 means no study is chosen.
  m_SelectedSeries = nullptr;
  m_SelectedStudy = -1;
}

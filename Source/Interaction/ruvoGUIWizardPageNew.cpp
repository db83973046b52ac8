/*
 * Lays out a wizard page from two optional blocks: a view with its slider panel, and four slots
 * for settings panels. The style bits decide in the constructor which blocks exist; the members of
 * an absent block stay null, and the methods that use them then do nothing. Slider events come
 * back to OnEvent, which applies windowing to the slice actor's texture itself and passes crop
 * changes to the listener. Panels put into a slot are moved out again rather than destroyed.
 */
#include "ruvoGUIWizardPageNew.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUILutSlider.h"
#include "ruvoGUIWizard.h"
#include "ruvoGetFrame.h"
#include "ruvoIds.h"
#include "ruvoRWI.h"

#include <vtkActor.h>
#include <vtkScalarsToColors.h>
#include <vtkTexture.h>

#include <wx/sizer.h>

ruvoGUIWizardPageNew::ruvoGUIWizardPageNew(ruvoGUIWizard* wizard,
                                           long style,
                                           bool zCrop,
                                           const wxString& /*title*/)
  : wxWizardPageSimple(wizard)
  , m_Listener(nullptr)
  , m_Rwi(nullptr)
  , m_GuiView(nullptr)
  , m_WindowingSlider(nullptr)
  , m_ZCropSlider(nullptr)
  , m_ZCropSliderShown(false)
  , m_GuiLowerLeft(nullptr)
  , m_GuiLowerRight(nullptr)
  , m_GuiLowerUnderLeft(nullptr)
  , m_GuiLowerUnderRight(nullptr)
  , m_PageSizer(nullptr)
{
  // The row sizers are made up front, whatever the style. Those not added to m_PageSizer are
  // deleted in the else branches, since only sizers in the page's tree are freed with it.
  wxBoxSizer* firstRow = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* secondRow = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* sliderRow = new wxBoxSizer(wxHORIZONTAL);
  wxBoxSizer* viewRow = new wxBoxSizer(wxHORIZONTAL);
  m_PageSizer = new wxBoxSizer(wxVERTICAL);
  m_GuiView = new ruvoGUI(this);

  // Without this bit there is no view and no slider, so the windowing and crop methods return
  // early.
  if (style & ruvoWIZARD_USE_RWI) {
    m_Rwi = new ruvoRWI(this, 0, false, false, 0, false, 0);
    m_Rwi->SetSize(0, 0, 512, 384);
    m_Rwi->Show(true);
    m_Rwi->CameraSet(CAMERA_CT, 1.0);
    m_Rwi->CameraUpdate();

    m_WindowingSlider = new ruvoGUILutSlider(this,
                                             wxID_ANY,
                                             wxPoint(0, 0),
                                             wxSize(300, 24),
                                             wxBORDER_SIMPLE | wxCLIP_CHILDREN,
                                             "windowing");
    m_WindowingSlider->SetListener(this);
    m_GuiView->Add(m_WindowingSlider, 0, wxEXPAND);
    if (zCrop) {
      m_ZCropSlider =
        new ruvoGUILutSlider(this, wxID_ANY, wxPoint(0, 0), wxSize(300, 24), 0, "Z crop");
      m_ZCropSlider->SetListener(this);
      m_GuiView->Add(m_ZCropSlider, 0, wxEXPAND);
      m_ZCropSliderShown = true;
    }
    m_GuiView->ReparentTo(this);
    viewRow->Add(m_Rwi->GetWindow(), 1, wxEXPAND);
    m_PageSizer->Add(viewRow, 0, wxEXPAND);
    sliderRow->Add(m_GuiView, 1, wxEXPAND);
    m_PageSizer->Add(sliderRow, 0, wxEXPAND | wxALL, 0);
  } else {
    delete viewRow;
    delete sliderRow;
  }

  if (style & ruvoWIZARD_USE_GUI) {
    // Pointers to the members let one loop create the four slots alike.
    ruvoGUI** slots[] = {
      &m_GuiLowerLeft, &m_GuiLowerRight, &m_GuiLowerUnderLeft, &m_GuiLowerUnderRight
    };
    for (ruvoGUI** slot : slots) {
      *slot = new ruvoGUI(this);
      (*slot)->FitGui();
      (*slot)->ReparentTo(this);
    }
    firstRow->Add(m_GuiLowerLeft, 0, wxEXPAND);
    firstRow->AddSpacer(82);
    firstRow->Add(m_GuiLowerRight, 0, wxEXPAND);
    secondRow->Add(m_GuiLowerUnderLeft, 1, wxALL, 0);
    secondRow->Add(m_GuiLowerUnderRight, 1, wxALL, 0);
    m_PageSizer->Add(firstRow, 0, wxEXPAND | wxALL, 0);
    m_PageSizer->Add(secondRow, 0, wxEXPAND | wxALL, 0);
  } else {
    delete firstRow;
    delete secondRow;
  }
  if (!m_Rwi) {
    // Nothing holds the slider panel.
    m_GuiView->Destroy();
    m_GuiView = nullptr;
  }

  // The page takes ownership of the sizer and, through it, of the rows added above.
  SetSizer(m_PageSizer);
  m_PageSizer->Fit(this);
}

ruvoGUIWizardPageNew::~ruvoGUIWizardPageNew()
{
  // The view goes before its host window, a child of the page.
  delete m_Rwi;
  m_Rwi = nullptr;
}

void ruvoGUIWizardPageNew::SetNextPage(ruvoGUIWizardPageNew* page)
{
  // Links both directions, so Back works as well as Next. Null clears only this page's forward
  // link; a page that followed it keeps its link back.
  SetNext(page);
  if (page) {
    page->SetPrev(this);
  }
}

// The slot is null when the page was built without ruvoWIZARD_USE_GUI, and the call then does
// nothing. The slot is refitted afterwards because its content has grown.
void ruvoGUIWizardPageNew::AddToSlot(ruvoGUI* slot, ruvoGUI* gui)
{
  if (!slot || !gui) {
    return;
  }
  slot->AddGui(gui, 0, wxEXPAND, 0);
  slot->FitGui();
  slot->Update();
}

// Takes a window out of a panel without destroying it, so that it can be added again later.
// RemoveFromSlot and UpdateZCropSlider both use it and refit the panel afterwards.
void ruvoGUIWizardPageNew::TakeOut(ruvoGUI* panel, wxWindow* window)
{
  // Hidden first, so it does not show up inside its new parent.
  window->Hide();
  wxWindow* frame = ruvoGetFrame();
  // A child window dies with its parent, so it is moved to one outside the page; the parking
  // window serves when there is no frame.
  window->Reparent(frame ? frame : ruvoGUI::GetParkingWindow());
  if (panel->GetSizer()) {
    // Reparenting leaves the sizer item in place; without this the panel would go on laying out a
    // window it no longer holds.
    panel->GetSizer()->Detach(window);
  }
}

void ruvoGUIWizardPageNew::RemoveFromSlot(ruvoGUI* slot, ruvoGUI* gui)
{
  if (!slot || !gui) {
    return;
  }
  TakeOut(slot, gui);
  slot->FitGui();
  slot->Update();
}

void ruvoGUIWizardPageNew::AddGuiLowerLeft(ruvoGUI* gui)
{
  AddToSlot(m_GuiLowerLeft, gui);
}

void ruvoGUIWizardPageNew::AddGuiLowerRight(ruvoGUI* gui)
{
  AddToSlot(m_GuiLowerRight, gui);
}

void ruvoGUIWizardPageNew::AddGuiLowerUnderLeft(ruvoGUI* gui)
{
  AddToSlot(m_GuiLowerUnderLeft, gui);
}

void ruvoGUIWizardPageNew::AddGuiLowerUnderRight(ruvoGUI* gui)
{
  AddToSlot(m_GuiLowerUnderRight, gui);
}

void ruvoGUIWizardPageNew::RemoveGuiLowerLeft(ruvoGUI* gui)
{
  RemoveFromSlot(m_GuiLowerLeft, gui);
}

void ruvoGUIWizardPageNew::RemoveGuiLowerRight(ruvoGUI* gui)
{
  RemoveFromSlot(m_GuiLowerRight, gui);
}

void ruvoGUIWizardPageNew::SetSliceActor(vtkActor* actor)
{
  m_SliceActor = actor;
}

vtkActor* ruvoGUIWizardPageNew::GetSliceActor() const
{
  return m_SliceActor;
}

// Leaves both arrays untouched when there is no slider, so callers should initialise them.
void ruvoGUIWizardPageNew::GetWindowing(double range[2], double subRange[2]) const
{
  if (!m_WindowingSlider) {
    return;
  }
  m_WindowingSlider->GetRangeLimits(&range[0], &range[1]);
  m_WindowingSlider->GetSelectedRange(&subRange[0], &subRange[1]);
}

// Loads the slider, then applies it: range 0 to 4095 with sub-range 100 to 300 leaves the
// texture's lookup table at 100 to 300. The outer range only sets the slider's limits.
void ruvoGUIWizardPageNew::UpdateWindowing(const double range[2], const double subRange[2])
{
  if (!m_Rwi || !m_WindowingSlider) {
    return;
  }
  m_WindowingSlider->SetRangeLimits(range[0], range[1]);
  m_WindowingSlider->SetSelectedRange(subRange[0], subRange[1]);
  UpdateWindowing();
}

// Applies the slider's current selection; reached from the overload above and, when the user moves
// the slider, from OnEvent.
void ruvoGUIWizardPageNew::UpdateWindowing()
{
  if (!m_Rwi || !m_WindowingSlider) {
    return;
  }
  double low = 0;
  double high = 0;
  m_WindowingSlider->GetSelectedRange(&low, &high);
  // Only the named slice actor: an outline or any other prop of the view
  // has no texture to window.
  vtkTexture* texture = m_SliceActor ? m_SliceActor->GetTexture() : nullptr;
  if (texture && texture->GetLookupTable()) {
    texture->GetLookupTable()->SetRange(low, high);
  }
  m_Rwi->CameraUpdate();
}

void ruvoGUIWizardPageNew::GetZCropBounds(double bounds[2]) const
{
  if (m_ZCropSlider) {
    m_ZCropSlider->GetSelectedRange(&bounds[0], &bounds[1]);
  }
}

// Shows the slider only for a non-empty range. With (0, 40) it is shown with 0 to 40 selected;
// with (5, 5) it is taken out; with (-1, 10) it stays as it was, shown or not, with its old
// limits.
void ruvoGUIWizardPageNew::UpdateZCropSlider(int minimum, int maximum)
{
  if (!m_ZCropSlider) {
    return;
  }
  // The flag keeps the slider from being taken out twice, or added twice below.
  if (!(minimum < maximum) && m_ZCropSliderShown) {
    TakeOut(m_GuiView, m_ZCropSlider);
    m_ZCropSliderShown = false;
    m_GuiView->FitGui();
    Layout();
  }
  if (!(minimum >= 0 && minimum < maximum)) {
    return;
  }
  if (!m_ZCropSliderShown) {
    m_GuiView->Add(m_ZCropSlider, 0, wxEXPAND, 0);
    m_ZCropSliderShown = true;
    m_GuiView->FitGui();
    Layout();
  }
  m_ZCropSlider->SetRangeLimits(minimum, maximum);
  // Selects the full range, so any crop chosen earlier is discarded.
  m_ZCropSlider->SetSelectedRange(minimum, maximum);
}

// Routes by id and sender. A sub-range change from the windowing slider is handled here and goes
// no further, one from the crop slider goes to the listener, and one from any other sender is
// dropped. Events with other ids go straight to the listener. The event must not be null.
void ruvoGUIWizardPageNew::OnEvent(ruvoEventBase* event)
{
  if (event->GetId() == ruvoGUILutSlider::ID_SUBRANGE_CHANGED) {
    void* sender = event->GetSender();
    if (m_WindowingSlider && sender == static_cast<void*>(m_WindowingSlider)) {
      UpdateWindowing();
      return;
    }
    if (!m_ZCropSlider || sender != static_cast<void*>(m_ZCropSlider)) {
      return;
    }
  }
  if (m_Listener) {
    m_Listener->OnEvent(event);
  }
}

#ifndef ruvoGUIWizardPageNew_h
#define ruvoGUIWizardPageNew_h

#include "ruvoObserver.h"

#include <vtkSmartPointer.h>

#include <wx/wizard.h>

class ruvoGUI;
class ruvoGUILutSlider;
class ruvoGUIWizard;
class ruvoRWI;
class vtkActor;
class wxBoxSizer;

// A wizard page (ruvoGUIWizard) that can carry, top to bottom, a preview
// view with a "windowing" range slider and an optional "Z crop" range
// slider (style bit 2), and four slots for settings panels in two rows
// (style bit 1). The windowing slider sets the table range of the lookup
// table of the slice actor's texture, the actor the owner names with
// SetSliceActor (the view may hold other actors, an outline say, in any
// order). Z-crop changes (ID_SUBRANGE_CHANGED, 12600) and every other
// event reaching the page go to the borrowed listener; windowing changes
// stay here. The page owns its view (deleted with the page) and its slot
// panels; panels put into the slots stay their owners'. The page is a
// child window of the wizard. Interface thread only.
class ruvoGUIWizardPageNew
  : public wxWizardPageSimple
  , public ruvoObserver
{
public:
  // Style bits.
  enum
  {
    ruvoWIZARD_USE_GUI = 1,
    ruvoWIZARD_USE_RWI = 2
  };

  ruvoGUIWizardPageNew(ruvoGUIWizard* wizard,
                       long style = ruvoWIZARD_USE_GUI,
                       bool zCrop = false,
                       const wxString& title = wxEmptyString);
  ~ruvoGUIWizardPageNew() override;

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Chains `page` after this one (and this one before it).
  void SetNextPage(ruvoGUIWizardPageNew* page);

  // Slots (style bit 1): the panel goes in, the slot is fitted and updated.
  void AddGuiLowerLeft(ruvoGUI* gui);
  void AddGuiLowerRight(ruvoGUI* gui);
  void AddGuiLowerUnderLeft(ruvoGUI* gui);
  void AddGuiLowerUnderRight(ruvoGUI* gui);
  // The panel goes out, hidden, to the parking window.
  void RemoveGuiLowerLeft(ruvoGUI* gui);
  void RemoveGuiLowerRight(ruvoGUI* gui);

  // The actor whose texture's lookup table the windowing sets; held.
  void SetSliceActor(vtkActor* actor);
  vtkActor* GetSliceActor() const;

  // The windowing slider's range and sub-range (untouched without a view).
  void GetWindowing(double range[2], double subRange[2]) const;
  // Sets the windowing slider, then applies it.
  void UpdateWindowing(const double range[2], const double subRange[2]);
  // Applies the windowing sub-range to the slice actor and renders.
  void UpdateWindowing();
  // The Z-crop sub-range (untouched without a Z-crop slider).
  void GetZCropBounds(double bounds[2]) const;
  // Range and sub-range [minimum, maximum] of the Z-crop slider, which is
  // hidden while minimum >= maximum; a negative minimum changes nothing
  // more.
  void UpdateZCropSlider(int minimum, int maximum);

  void OnEvent(ruvoEventBase* event) override;

  ruvoRWI* GetRWI() const { return m_Rwi; }
  ruvoGUILutSlider* GetWindowingSlider() const { return m_WindowingSlider; }
  ruvoGUILutSlider* GetZCropSlider() const { return m_ZCropSlider; }
  bool IsZCropSliderShown() const { return m_ZCropSliderShown; }
  ruvoGUI* GetGuiView() const { return m_GuiView; }

protected:
  void AddToSlot(ruvoGUI* slot, ruvoGUI* gui);
  void RemoveFromSlot(ruvoGUI* slot, ruvoGUI* gui);
  // Takes a window out of a panel: hidden, parked, detached.
  static void TakeOut(ruvoGUI* panel, wxWindow* window);

  ruvoObserver* m_Listener;
  ruvoRWI* m_Rwi;
  ruvoGUI* m_GuiView;
  ruvoGUILutSlider* m_WindowingSlider;
  ruvoGUILutSlider* m_ZCropSlider;
  bool m_ZCropSliderShown;
  ruvoGUI* m_GuiLowerLeft;
  ruvoGUI* m_GuiLowerRight;
  ruvoGUI* m_GuiLowerUnderLeft;
  ruvoGUI* m_GuiLowerUnderRight;
  vtkSmartPointer<vtkActor> m_SliceActor;
  wxBoxSizer* m_PageSizer;
};

#endif

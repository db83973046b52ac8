#ifndef ruvoGUISettings_h
#define ruvoGUISettings_h

#include "ruvoObserver.h"
#include "ruvoString.h"

class ruvoGUI;
class wxConfigBase;

// Base of the persistent settings objects. Each one owns a view of the
// process-wide settings store (the platform layer's file under the
// application name) with a current group of its own, so the group one
// object selects never affects another, and every write of any object lands
// in the one shared store and on disk. A subclass's constructor gives its
// settings their defaults, selects its group with m_Config->SetPath(group)
// and calls its InitializeSettings, which reads every key and writes the
// default of a missing one. Its CreateGui builds a ruvoGUI with rows bound
// to the settings; its OnEvent writes the changed setting, forwards other
// ids to m_Listener and flushes. The panel belongs to the window hosting
// it; the listener is borrowed.
class ruvoGUISettings : public ruvoObserver
{
public:
  ruvoGUISettings(ruvoObserver* listener, const ruvoString& label = "Settings");
  ~ruvoGUISettings() override;

  ruvoGUISettings(const ruvoGUISettings&) = delete;
  ruvoGUISettings& operator=(const ruvoGUISettings&) = delete;

  // Forwards the event to the listener, then flushes the store.
  void OnEvent(ruvoEventBase* event) override;
  // Builds a new settings panel (the base: one empty label row). Without a
  // running GUI no panel can exist and m_Gui stays as it is.
  virtual void CreateGui();
  // Reads the settings from the store (the base has none).
  virtual void InitializeSettings();

  // The settings panel, built on first use (null without a running GUI).
  ruvoGUI* GetGui();
  // The title of the settings page.
  const ruvoString& GetLabel() const { return m_Label; }
  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }
  // This object's view of the store.
  wxConfigBase* GetConfig() const { return m_Config; }

protected:
  ruvoGUI* m_Gui;
  ruvoString m_Label;
  wxConfigBase* m_Config;
  ruvoObserver* m_Listener;
};

#endif

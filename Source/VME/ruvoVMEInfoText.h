#ifndef ruvoVMEInfoText_h
#define ruvoVMEInfoText_h

#include "ruvoVMEGenericAbstract.h"

// A note in the tree: a free text and a pose over time, without data.
class ruvoVMEInfoText : public ruvoVMEGenericAbstract
{
public:
  ruvoObjectMacro(ruvoVMEInfoText, ruvoVMEGenericAbstract);

  enum INFO_TEXT_WIDGET_ID
  {
    ID_TEXT = ID_LAST + 1
  };

  static const char* const* GetIcon();

  void SetText(const char* text) { m_Text = text; }
  const char* GetText() const { return m_Text.GetCStr(); }

  // An output without data, made on the first call.
  ruvoVMEOutput* GetOutput() override;
  // The node copy, then the other's text; 1 (with an error, nothing
  // copied) for another type.
  int DeepCopy(ruvoVME* other) override;
  // The node comparison and the same text (case-sensitive).
  bool Equals(ruvoVME* other) override;
  ruvoGUI* CreateGui() override;

  // The node, then "Label0" with the text and the element's "Version" 2.
  int InternalStore(ruvoStorageElement* parent) override;
  // The node, then the text of "Label0" (empty when missing), whatever the
  // document's version.
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEInfoText() = default;
  ~ruvoVMEInfoText() override;

  ruvoString m_Text;
};

#endif

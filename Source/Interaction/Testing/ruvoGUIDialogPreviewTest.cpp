/*
 * Tests which parts the preview dialog builds for its style bits and which code ShowModal returns.
 * ShowModal blocks, so each test that shows a window first queues a callback that measures or
 * closes the dialog from inside its event loop, and checks the results after it returns.
 */
#include "ruvoGUIDialogPreview.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"
#include "ruvoTextMode.h"

#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ruvoViewTesting;

namespace {
struct Closed : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  std::vector<int> Ids;
};

TEST(GUIDialogPreviewTest, StyleBitsChooseViewAndPanelSideBySide)
{
  ASSERT_TRUE(StartGUI());
  struct Case
  {
    long Style;
    bool View, Panel;
  };
  const Case cases[] = {
    { 0, false, false },
    { ruvoDIALOG_USE_GUI, false, true },
    { ruvoDIALOG_USE_RWI, true, false },
    { ruvoDIALOG_USE_RWI | ruvoDIALOG_USE_GUI | ruvoDIALOG_OK_BUTTON, true, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    auto dialog = std::make_unique<ruvoGUIDialogPreview>("preview", c.Style);
    ASSERT_TRUE(dialog->HasWindow());
    EXPECT_EQ(dialog->m_Rwi != nullptr, c.View);
    EXPECT_EQ(dialog->m_Gui != nullptr, c.Panel);
    if (c.Panel) {
      EXPECT_EQ(dialog->m_Gui->GetParent(), dialog.get());
      EXPECT_EQ(dialog->m_Gui->GetListener(), static_cast<ruvoObserver*>(dialog.get()));
      dialog->m_Gui->Label("a row");
    }
    if (c.View) {
      EXPECT_EQ(dialog->m_Rwi->GetWindow()->GetParent(), dialog.get());
      EXPECT_EQ(dialog->m_Rwi->GetWindow()->GetMinSize(), wxSize(500, 500));
    }
    ruvoGUIDialogPreview* d = dialog.get();
    wxRect view, panel;
    bool ready = false;
    // Sizes are only known once the dialog is shown and laid out, so they are taken here and kept
    // in locals that outlive the callback.
    ruvoTestCallFromEventLoop([&] {
      if (d->m_Rwi != nullptr) {
        ruvoRWIBase* host = d->m_Rwi->GetRwiBase();
        ready = PumpUntil([host] { return host->IsRenderingReady(); });
        view = host->GetRect();
      }
      if (d->m_Gui != nullptr) {
        panel = d->m_Gui->GetRect();
      }
      d->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), 5001);
    if (c.View) {
      EXPECT_TRUE(ready);
      EXPECT_GE(view.width, 500);
      EXPECT_GE(view.height, 500);
    }
    if (c.View && c.Panel) {
      // The panel starts at or beyond the view's right edge, so the two lie side by side.
      EXPECT_GE(panel.x, view.GetRight());
    }
  }
}

TEST(GUIDialogPreviewTest, PanelOkClosesTheDialog)
{
  ASSERT_TRUE(StartGUI());
  Closed listener;
  ruvoGUIDialogPreview dialog("preview", ruvoDIALOG_USE_RWI | ruvoDIALOG_USE_GUI);
  dialog.SetListener(&listener);
  ruvoGUI* gui = dialog.m_Gui;
  ruvoTestCallFromEventLoop([gui] {
    ruvoEvent ok(gui, 4);
    // Sends id 4 straight to the panel's listener, which is the dialog; it ends with 5100, and its
    // own listener gets that id once.
    gui->GetListener()->OnEvent(&ok);
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_EQ(listener.Ids, std::vector<int>{ 5100 });
}

TEST(GUIDialogPreviewTest, NoGUIMeansNoWindowViewOrPanel)
{
  ASSERT_TRUE(StartGUI());
  // The flag is process-wide, so it is set back after the block, in which the dialog has already
  // been destroyed.
  ruvoSetGUIStarted(false);
  {
    ruvoGUIDialogPreview dialog("preview", ruvoDIALOG_USE_RWI | ruvoDIALOG_USE_GUI);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.m_Rwi, nullptr);
    EXPECT_EQ(dialog.m_Gui, nullptr);
    // Nothing is queued to close it: without a window the call returns by itself.
    EXPECT_EQ(dialog.ShowModal(), 5100);
  }
  ruvoSetGUIStarted(true);
}
} // namespace

// The transfer-function editor in a program of its own, linked without the
// render-window host: its views draw their text (the "please wait" line of
// the slice preview) all the same, and VTK reports nothing.

#include "ruvoAutoPointer.h"
#include "ruvoGUIDialogTransferFunction2D.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoViewTestSupport.h"
#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkTextActor.h>

#include <wx/stopwatch.h>
#include <wx/timer.h>

namespace {

// The editor with its preview's text actor in reach.
class Editor : public ruvoGUIDialogTransferFunction2D
{
public:
  vtkTextActor* GetWaitText() const { return m_WaitText; }
};

} // namespace

TEST(TransferFunctionEditorText, PreviewDrawsItsTextWithoutTheRenderWindowHost)
{
  if (!ruvoViewTesting::StartGUI()) {
    GTEST_SKIP() << "no X display";
  }
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(16, 12, 8);
  image->AllocateScalars(VTK_SHORT, 1);
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 16; ++i) {
        image->SetScalarComponentFromDouble(i, j, k, 0, 20 * i + 20 * k);
      }
    }
  }
  ruvoAutoPointer<ruvoVMEVolumeGray> volume = ruvoVMEVolumeGray::New();
  ASSERT_EQ(volume->SetData(image, 0), 0);

  // Once the previews are up, the slice view is drawn with the text in it
  // (the first paint shows it while the previews load), then the editor closes.
  struct Paint : wxTimer
  {
    void Notify() override
    {
      const bool ready = Dialog->GetSliceState() == 2 && Dialog->GetVolumeState() == 2;
      if (!ready && Watch.Time() < 60000) {
        return;
      }
      Stop();
      vtkRenderer* renderer = Dialog->GetSliceRenderer();
      vtkTextActor* text = Dialog->GetWaitText();
      if (ready && renderer != nullptr && text != nullptr) {
        renderer->AddActor2D(text);
        renderer->GetRenderWindow()->Render();
        double box[4] = { 0, 0, 0, 0 };
        text->GetBoundingBox(renderer, box);
        Width = box[1] - box[0];
        renderer->RemoveActor2D(text);
        Painted = true;
      }
      Editor* dialog = Dialog;
      dialog->CallAfter([dialog] { dialog->EndModal(16); });
    }
    Editor* Dialog = nullptr;
    bool Painted = false;
    double Width = 0;
    wxStopWatch Watch;
  };

  vtkRUVOTestOutputCatcher output;
  auto* dialog = new Editor();
  Paint paint;
  paint.Dialog = dialog;
  paint.Start(10);
  EXPECT_EQ(dialog->ShowModal(volume.GetPointer()), 16);
  paint.Stop();
  delete dialog;
  EXPECT_TRUE(paint.Painted) << "the previews never came";
  EXPECT_GT(paint.Width, 0) << "the text was not laid out";
  EXPECT_EQ(output.Text(), "");
}

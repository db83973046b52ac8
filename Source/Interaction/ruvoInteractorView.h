#ifndef ruvoInteractorView_h
#define ruvoInteractorView_h

// What an interactor asks of the view that delivered an interaction. Views
// implement it; devices and interactors only borrow the pointer.
class ruvoInteractorView
{
public:
  virtual ~ruvoInteractorView() = default;

  // Whether the camera may be rolled about the view direction.
  virtual bool IsCameraRollAllowed() const = 0;
};

#endif

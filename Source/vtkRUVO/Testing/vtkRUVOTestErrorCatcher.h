/*
 * Appends the message of an ErrorEvent to Text through a callback whose client data is the catcher
 * itself, so the catcher must stay at its address as long as the object may report.
 */
#ifndef vtkRUVOTestErrorCatcher_h
#define vtkRUVOTestErrorCatcher_h

// Records the VTK errors an object reports while the catcher lives.

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkObject.h>

#include <string>

struct vtkRUVOTestErrorCatcher
{
  explicit vtkRUVOTestErrorCatcher(vtkObject* object)
  {
    Command->SetCallback([](vtkObject*, unsigned long, void* client, void* call) {
      static_cast<vtkRUVOTestErrorCatcher*>(client)->Text += static_cast<const char*>(call);
    });
    Command->SetClientData(this);
    object->AddObserver(vtkCommand::ErrorEvent, Command);
  }
  vtkNew<vtkCallbackCommand> Command;
  std::string Text;
};

#endif

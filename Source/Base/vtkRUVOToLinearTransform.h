#ifndef vtkRUVOToLinearTransform_h
#define vtkRUVOToLinearTransform_h

#include <vtkLinearTransform.h>
#include <vtkWeakPointer.h>

class ruvoMatrix;
class ruvoTransformBase;

// A VTK linear transform whose matrix follows a framework pose, so VTK
// filters can consume it: either a framework matrix (registered by the
// adaptor) or a framework transform (not registered: the transform owns its
// adaptor and unbinds it when it goes), optionally inverted. Its
// modification time follows the input's, so VTK's Update copies new
// elements when the input changes. Copies of a transform's adaptor (VTK's
// inverse, DeepCopy) follow the transform through that adaptor, held weakly,
// so they never name a transform that is gone; they are then the identity.
class vtkRUVOToLinearTransform : public vtkLinearTransform
{
public:
  static vtkRUVOToLinearTransform* New();
  vtkTypeMacro(vtkRUVOToLinearTransform, vtkLinearTransform);
  void PrintSelf(ostream& os, vtkIndent indent) override;
  virtual void PrintRevisions(ostream& os);

  vtkMTimeType GetMTime() override;
  void Inverse() override;
  vtkAbstractTransform* MakeTransform() override;

  // Inputs; setting one that is already set does nothing.
  virtual void SetInputMatrix(ruvoMatrix* matrix);
  virtual void SetInputTransform(ruvoTransformBase* transform);
  ruvoMatrix* GetInputMatrix() const { return InputMatrix; }
  ruvoTransformBase* GetInputTransform() const { return InputTransform; }
  int GetInverseFlag() const { return InverseFlag; }

protected:
  vtkRUVOToLinearTransform();
  ~vtkRUVOToLinearTransform() override;

  void InternalUpdate() override;
  void InternalDeepCopy(vtkAbstractTransform* transform) override;

  // The transform this adaptor follows: its own input, else that of the
  // adaptor it was copied from.
  ruvoTransformBase* FollowedTransform() const;

  ruvoMatrix* InputMatrix = nullptr;
  ruvoTransformBase* InputTransform = nullptr;
  int InverseFlag = 0;
  // The adaptor bound to the transform that a copy follows, and whether
  // the copy has yet to notice that adaptor's end.
  vtkWeakPointer<vtkRUVOToLinearTransform> InputAdaptor;
  bool FollowsAdaptor = false;

private:
  vtkRUVOToLinearTransform(const vtkRUVOToLinearTransform&) = delete;
  void operator=(const vtkRUVOToLinearTransform&) = delete;
};

#endif

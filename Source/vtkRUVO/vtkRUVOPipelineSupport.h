#ifndef vtkRUVOPipelineSupport_h
#define vtkRUVOPipelineSupport_h

// Pipeline requests the framework's filters share.

class vtkInformation;

// Asks the input described by `info` for its whole extent, when it has one.
void vtkRUVORequestWholeExtent(vtkInformation* info);

#endif

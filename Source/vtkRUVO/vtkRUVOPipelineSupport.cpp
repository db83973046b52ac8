/*
 * Copies an input's whole extent, six integers, into its update extent; null or extent-less
 * information is left untouched.
 */
#include "vtkRUVOPipelineSupport.h"

#include <vtkInformation.h>
#include <vtkStreamingDemandDrivenPipeline.h>

void vtkRUVORequestWholeExtent(vtkInformation* info)
{
  if (info != nullptr && info->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT())) {
    info->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(),
              info->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()),
              6);
  }
}

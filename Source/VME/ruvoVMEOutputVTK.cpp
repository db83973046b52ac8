/*
 * Fetches the data set through the node's data pipe at every call, keeping no copy, and writes the
 * node's local bounds as texts for derived outputs.
 */
#include "ruvoVMEOutputVTK.h"

#include "ruvoDataPipe.h"
#include "ruvoUtilities.h"
#include "ruvoVME.h"

vtkDataSet* ruvoVMEOutputVTK::GetVTKData()
{
  if (m_VME == nullptr || m_VME->GetDataPipe() == nullptr) {
    return nullptr;
  }
  return m_VME->GetDataPipe()->GetVTKData();
}

bool ruvoVMEOutputVTK::NodeHasData()
{
  return GetVTKData() != nullptr;
}

void ruvoVMEOutputVTK::FormatBounds(ruvoString& x, ruvoString& y, ruvoString& z)
{
  double b[6];
  GetVMELocalBounds(b);
  // %g drops trailing zeros, so a bound of 2.5 prints as 2.5, not 2.50.
  x.Printf(" xmin: %g   xmax: %g", ruvoRoundToPrecision(b[0], 2), ruvoRoundToPrecision(b[1], 2));
  y.Printf(" ymin: %g   ymax: %g", ruvoRoundToPrecision(b[2], 2), ruvoRoundToPrecision(b[3], 2));
  z.Printf(" zmin: %g   zmax: %g", ruvoRoundToPrecision(b[4], 2), ruvoRoundToPrecision(b[5], 2));
}

#ifndef ruvoVMEGeneric_h
#define ruvoVMEGeneric_h

#include "ruvoVMEGenericAbstract.h"

class ruvoVMEOutputVTK;
class vtkDataObject;

// A data object whose data items hold VTK data sets (ruvoVMEItemVTK). Its
// data pipe (ruvoDataPipeInterpolatorVTK) delivers the item of the node's
// current time and its output is a ruvoVMEOutputVTK. SetData is the one way
// a VTK data set enters a node at a time; typed subclasses check the data
// type and then call it.
class ruvoVMEGeneric : public ruvoVMEGenericAbstract
{
public:
  ruvoTypeMacro(ruvoVMEGeneric, ruvoVMEGenericAbstract);

  // How SetData takes the data set.
  enum DATA_REFERENCING_MODALITIES
  {
    VME_COPY_DATA = 0,
    VME_REFERENCE_DATA,
    VME_DETACH_DATA
  };

  static ruvoVMEGeneric* New()
  {
    ruvoVMEGeneric* o = new ruvoVMEGeneric;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEGeneric::New(); }

  ~ruvoVMEGeneric() override;

  // The node's picture for tree views (XPM, 15x15).
  static const char* const* GetIcon();

  // Puts `data` into a new item at time t, replacing an item at that time:
  // mode 0 stores an independent copy, 1 shares the data set, 2 shares it
  // and cuts it from the pipeline that produced it. 0, or 1 (nothing
  // added) when mode 0 is given something that is not a vtkDataSet.
  virtual int SetData(vtkDataObject* data, double t, int mode = VME_COPY_DATA);

  // The VTK output, made on first request.
  ruvoVMEOutput* GetOutput() override;

  // While a Probe lives on a thread, a data object that refuses data in
  // SetData on that thread logs nothing: its caller is trying candidate
  // types and reports on its own when none fits.
  class Probe
  {
  public:
    Probe();
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
  };
  // True while a Probe lives on this thread.
  static bool IsProbing();

protected:
  ruvoVMEGeneric();
};

#endif

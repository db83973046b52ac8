#ifndef ruvoMTime_h
#define ruvoMTime_h

#include "ruvoBase.h"

#include <vtkType.h>

// A modification time drawn from VTK's global modification counter, so
// framework and VTK times compare directly. Kept at the counter's full
// 64-bit width. 0 until the first Modified.
class ruvoMTime : public ruvoBase
{
public:
  const char* GetTypeName() const override { return "ruvoMTime"; }

  // Takes the next value of the process-wide counter.
  void Modified();

  vtkMTimeType GetMTime() const { return m_MTime; }
  operator vtkMTimeType() const { return m_MTime; }

private:
  vtkMTimeType m_MTime = 0;
};

// Mix-in giving a class a modification time. No virtual destructor: classes
// that mix it in are destroyed through their framework base.
class ruvoTimeStamped
{
public:
  virtual void Modified() { m_MTime.Modified(); }
  virtual vtkMTimeType GetMTime() { return m_MTime.GetMTime(); }

protected:
  ruvoTimeStamped() = default;
  ~ruvoTimeStamped() = default;

  ruvoMTime m_MTime;
};

#endif

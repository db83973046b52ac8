#ifndef ruvoBase_h
#define ruvoBase_h

// Empty root of the framework's small value classes (indent, modification
// time, bounding box). Its only virtual operation is the type name; it has
// no virtual destructor and is never deleted through a base pointer.
class ruvoBase
{
public:
  virtual const char* GetTypeName() const { return "ruvoBase"; }

protected:
  ruvoBase() = default;
  ~ruvoBase() = default;
  ruvoBase(const ruvoBase&) = default;
  ruvoBase& operator=(const ruvoBase&) = default;
};

#endif

#ifndef ruvoView_h
#define ruvoView_h

// What the framework needs of a view: its name text, as event log lines
// print it. Views implement this interface; events only borrow them.
class ruvoView
{
public:
  virtual ~ruvoView() = default;

  virtual const char* GetName() const = 0;
};

#endif

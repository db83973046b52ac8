#ifndef ruvoEventBase_h
#define ruvoEventBase_h

#include "ruvoIds.h"
#include "ruvoObject.h"

// Event record: who sends it, its integer ID, the channel it travels on
// (MCH_UP unless given) and an untyped payload pointer. Records are
// short-lived, usually built on the sender's stack; receivers must not keep
// them. The sender and data pointers are borrowed.
class ruvoEventBase : public ruvoObject
{
public:
  ruvoObjectMacro(ruvoEventBase, ruvoObject);

  explicit ruvoEventBase(void* sender = nullptr,
                         int id = 0,
                         void* data = nullptr,
                         int channel = MCH_UP);
  ~ruvoEventBase() override = default;

  // Copies sender, data and ID; the channel stays as it is.
  virtual void DeepCopy(const ruvoEventBase* other);

  // The record's fields.
  void* GetSender() const { return m_Sender; }
  void SetSender(void* sender) { m_Sender = sender; }
  void* GetData() const { return m_Data; }
  void SetData(void* data) { m_Data = data; }
  int GetId() const { return m_Id; }
  void SetId(int id) { m_Id = id; }
  int GetChannel() const { return m_Channel; }
  void SetChannel(int channel) { m_Channel = channel; }

protected:
  void* m_Sender;
  void* m_Data;
  int m_Id;
  int m_Channel;
};

#endif

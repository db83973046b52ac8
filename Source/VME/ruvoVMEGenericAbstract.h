#ifndef ruvoVMEGenericAbstract_h
#define ruvoVMEGenericAbstract_h

#include "ruvoVME.h"

#include <vector>

class ruvoDataVector;
class ruvoMatrixVector;

// A data-tree node that keeps its own history: a pose vector with its local
// poses over time and, in subclasses, a data vector with its data items
// over time. Its local pose pipe is a ruvoMatrixInterpolator, which picks
// the pose for the node's current time. The node owns both vectors.
class ruvoVMEGenericAbstract : public ruvoVME
{
public:
  ruvoTypeMacro(ruvoVMEGenericAbstract, ruvoVME);

  // The panel's encryption switch.
  enum VME_GENERIC_WIDGET_ID
  {
    ID_VME_CRYPTING = 13236
  };

  static ruvoVMEGenericAbstract* New()
  {
    ruvoVMEGenericAbstract* o = new ruvoVMEGenericAbstract;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEGenericAbstract::New(); }

  ~ruvoVMEGenericAbstract() override;

  // The pose history (never null) and the data history (null unless a
  // subclass or a copy made one).
  ruvoMatrixVector* GetMatrixVector() const { return m_MatrixVector; }
  ruvoDataVector* GetDataVector() const { return m_DataVector; }

  // Whether InternalStore writes the data vector (true by default).
  void SetStoreDataVector(bool store) { m_StoreDataVector = store; }
  bool GetStoreDataVector() const { return m_StoreDataVector; }

  // Copies node, poses and items, the items' data through a temporary file
  // so that the other's data can be released. 0, or 1 when the node copy
  // fails.
  virtual int DeepCopyByFile(ruvoVME* other);
  // The data-vector times in order; without a data vector `timeStamps` is
  // left as it was.
  virtual void GetDataTimeStamps(std::vector<double>& timeStamps);

  // Moves the node; into another tree its whole subtree takes its data
  // along in memory to be written again as new files.
  int ReparentTo(ruvoVME* parent) override;
  void Print(std::ostream& os, const int indent = 0) const override;
  int DeepCopy(ruvoVME* other) override;
  int ShallowCopy(ruvoVME* other) override;
  bool Equals(ruvoVME* other) override;
  // A copy of the pose goes into the pose vector at its time.
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  void GetLocalTimeBounds(double timeBounds[2]) override;
  bool IsAnimated() override;
  bool IsDataAvailable() override;
  ruvoGUI* CreateGui() override;

  // The node keys, then "DataVector" (when data is stored) and
  // "MatrixVector".
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

  // The panel's encryption switch and storage renames, then the node's
  // own handling.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoVMEGenericAbstract();

  // Makes this node's data vector an empty one of the other's class when
  // it has none, removes its items and makes the node its listener.
  void PrepareDataVectorFor(ruvoDataVector* other);

  ruvoMatrixVector* m_MatrixVector = nullptr;
  ruvoDataVector* m_DataVector = nullptr;
  bool m_StoreDataVector = true;
};

#endif

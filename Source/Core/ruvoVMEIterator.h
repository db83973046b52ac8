#ifndef ruvoVMEIterator_h
#define ruvoVMEIterator_h

#include "ruvoObject.h"
#include "ruvoVector.h"

#include <cstdint>

class ruvoVME;

// Walks the subtree below a root node, forwards or backwards, in pre-order
// or post-order, without recursion: a stack of child indices leads from the
// root to the current node. Nodes whose VisibleToTraverse is false are
// passed over one at a time (their descendants are still visited) unless
// the iterator ignores visibility. The iterator holds a reference to its
// root; the tree must not change during a walk.
class ruvoVMEIterator : public ruvoObject
{
public:
  ruvoObjectMacro(ruvoVMEIterator, ruvoObject);

  enum TRAVERSAL_MODE
  {
    PreOrder = 0,
    PostOrder = 1
  };

  ~ruvoVMEIterator() override;

  // Holds `root` (releasing the previous root).
  void SetRootNode(ruvoVME* root);
  ruvoVME* GetRootNode() const { return m_RootNode; }

  // 0 pre-order, 1 post-order; other values make the walk fail.
  void SetTraversalMode(int mode) { m_TraversalMode = mode; }
  int GetTraversalMode() const { return m_TraversalMode; }
  void SetTraversalModeToPreOrder() { m_TraversalMode = PreOrder; }
  void SetTraversalModeToPostOrder() { m_TraversalMode = PostOrder; }

  // Whether the walk shows `node`: its VisibleToTraverse.
  virtual bool IsVisible(ruvoVME* node);
  virtual void SetIgnoreVisibleToTraverse(bool ignore) { m_IgnoreVisibleToTraverse = ignore; }
  bool GetIgnoreVisibleToTraverse() const { return m_IgnoreVisibleToTraverse; }

  // Each move returns 0 when the iterator stands on a node, 1 when the
  // walk is over or failed (IsDoneWithTraversal is then true).
  virtual int GoToNextNode();
  virtual int GoToPreviousNode();
  virtual int GoToFirstNode();
  virtual int GoToLastNode();

  // The move followed by the current node (null when done).
  ruvoVME* GetFirstNode();
  ruvoVME* GetLastNode();
  ruvoVME* GetNextNode();
  ruvoVME* GetPreviousNode();

  ruvoVME* GetCurrentNode() const { return m_CurrentNode; }
  bool IsDoneWithTraversal() const { return m_IsDone != 0; }

protected:
  ruvoVMEIterator() = default;

  // Descends through first (last) children from `node`, pushing indices.
  ruvoVME* FindLeftMostLeaf(ruvoVME* node);
  ruvoVME* FindRightMostLeaf(ruvoVME* node);

  int StepForward();
  int StepBackward();
  // After a structural step: 1 when done, 0 on a visible node, 2 to repeat.
  int Settle();

  ruvoVME* m_RootNode = nullptr;
  ruvoVME* m_CurrentNode = nullptr;
  int m_TraversalMode = PreOrder;
  int m_IsDone = 0;
  bool m_IgnoreVisibleToTraverse = false;
  ruvoVector<std::int32_t> m_CurrentIdx;
};

#endif

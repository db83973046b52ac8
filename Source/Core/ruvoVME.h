#ifndef ruvoVME_h
#define ruvoVME_h

#include "ruvoEventBroadcaster.h"
#include "ruvoIds.h"
#include "ruvoMTime.h"
#include "ruvoObserver.h"
#include "ruvoReferenceCounted.h"
#include "ruvoServiceClient.h"
#include "ruvoStorable.h"
#include "ruvoString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class ruvoAbsMatrixPipe;
class ruvoAttribute;
class ruvoDataPipe;
class ruvoEventBase;
class ruvoGUI;
class ruvoMatrix;
class ruvoMatrixPipe;
class ruvoStorageElement;
class ruvoTagArray;
class ruvoVMEIterator;
class ruvoVMEOutput;

// Node of the data tree, base of every data object. A node has a name, an Id
// handed out by the tree's root (ruvoVMERoot) when it joins a tree and kept
// while it moves within that tree, a parent (not owned) and an ordered list
// of children, each held by one reference. It holds its attributes and its
// data, matrix and absolute matrix pipes by reference, and owns its output
// and its settings panel. Named links point to other nodes of the tree
// without owning them; the node observes each linked node's broadcaster to
// follow it through detach, attach and destruction.
//
// Events: MCH_UP events climb to the root (ForwardUpEvent), MCH_DOWN events
// go to every child (ForwardDownEvent), and what the node invokes through
// its own broadcaster reaches its observers on MCH_NODE. The application is
// told about changes through the logic manager of the service-client part,
// which is a no-op manager while the application has set none.
class ruvoVME
  : public ruvoReferenceCounted
  , public ruvoEventBroadcaster
  , public ruvoStorable
  , public ruvoObserver
  , public ruvoTimeStamped
  , public ruvoServiceClient
{
public:
  ruvoTypeMacro(ruvoVME, ruvoReferenceCounted);

  // Owner ids of the node panel's widgets.
  enum VME_WIDGET_ID
  {
    ID_NAME = MINID,
    ID_PRINT_INFO,
    ID_HELP,
    ID_LAST
  };

  // One named link: the linked node's Id (-1 when no node of the tree is
  // known for it), the node (may be null while unresolved) and its type.
  struct ruvoVMELink
  {
    ruvoVMELink() = default;
    ruvoVMELink(int nodeId, ruvoVME* node, int type = 0)
      : m_NodeId(nodeId)
      , m_Node(node)
      , m_Type(type)
    {
    }
    int m_NodeId = -1;
    ruvoVME* m_Node = nullptr;
    int m_Type = 0; // NORMAL_LINK or MANDATORY_LINK
  };
  enum LINK_TYPE
  {
    NORMAL_LINK = 0,
    MANDATORY_LINK = 1
  };
  typedef std::map<std::string, ruvoVMELink> LinksMap;
  typedef std::map<std::string, ruvoAttribute*> AttributesMap;
  typedef std::vector<std::pair<std::string, ruvoVME*>> BackLinksList;
  struct ruvoVMESubIdLink
  {
    std::string m_Name;
    int m_NodeId = -1;
    int m_SubId = -1;
  };
  typedef std::vector<ruvoVMESubIdLink> SubIdLinksList;
  typedef std::vector<ruvoVME*> ChildrenVector;

  // How the landmark-cloud type answers links to one of its landmarks: the
  // landmark of `cloud` at `index`, null when out of range. The cloud type
  // registers it; without one, such links stay unresolved. A node counts as
  // a landmark cloud when IsA("ruvoVMELandmarkCloud") holds.
  typedef ruvoVME* (*LandmarkAccessor)(ruvoVME* cloud, int index);
  static void SetLandmarkAccessor(LandmarkAccessor accessor);
  static LandmarkAccessor GetLandmarkAccessor();

  // The node's picture for tree views (XPM).
  static const char* const* GetIcon();

  // Abstract: nodes are made by their concrete classes.
  ruvoObject* NewObjectInstance() const override { return nullptr; }

  ~ruvoVME() override;

  // Releasing the last outside reference of an attached node detaches it
  // (with a warning), and the parent's release then destroys it.
  void UnRegister(void* owner) override;

  // Name: copied into the panel's name too; Modified; the logic manager is
  // told (VmeModified).
  virtual void SetName(const char* name);
  const char* GetName() const { return m_Name.GetCStr(); }

  // ---- Tree structure (queries) ----
  ruvoVME* GetParent() const { return m_Parent; }
  int GetNumberOfChildren() const { return static_cast<int>(m_Children.size()); }
  // With onlyVisible, the idx-th child among those visible to traversal.
  ruvoVME* GetChild(int idx, bool onlyVisible = false) const;
  const ChildrenVector& GetChildren() const { return m_Children; }
  // Topmost ancestor; the node itself when it has no parent.
  ruvoVME* GetRoot();
  // True when `node` is this node or lies below it; false for null.
  bool IsAncestorOf(ruvoVME* node) const;
  // Pre-order search of this node's subtree; null when not found.
  ruvoVME* FindInTreeById(int id);
  int GetId() const { return m_Id; }
  void SetId(int id) { m_Id = id; }
  // A new iterator over this node's subtree; the caller deletes it.
  ruvoVMEIterator* NewIterator();

  // Visibility to iterators, visible-only child queries, bounds and storage.
  bool IsVisible() const { return m_VisibleToTraverse; }
  bool GetVisibleToTraverse() const { return m_VisibleToTraverse; }
  void SetVisibleToTraverse(bool visible) { m_VisibleToTraverse = visible; }

  // ---- Tree editing (0 success, 1 failure) ----
  virtual bool CanReparentTo(ruvoVME* parent);
  // Sets the parent link with all tree bookkeeping (Ids, attach and detach
  // events, initialization under an initialized parent).
  virtual int SetParent(ruvoVME* parent);
  virtual int AddChild(ruvoVME* node);
  virtual void RemoveChild(ruvoVME* node);
  virtual void RemoveChild(int idx, bool onlyVisible = false);
  void RemoveAllChildren();
  // Moves the node under `parent` (null detaches it). A node that no one
  // else holds is destroyed when it is detached.
  virtual int ReparentTo(ruvoVME* parent);

  // ---- Events ----
  void ForwardUpEvent(ruvoEventBase* event);
  void ForwardUpEvent(ruvoEventBase& event) { ForwardUpEvent(&event); }
  void ForwardDownEvent(ruvoEventBase* event);
  void ForwardDownEvent(ruvoEventBase& event) { ForwardDownEvent(&event); }
  void OnEvent(ruvoEventBase* event) override;

  // ---- Links ----
  void SetLink(const char* name, ruvoVME* node);
  void SetMandatoryLink(const char* name, ruvoVME* node);
  void MakeLinkMandatory(const char* name);
  void MakeLinkOptional(const char* name);
  void RemoveLink(const char* name);
  void RemoveAllLinks();
  // The linked node, null when missing or unresolved; refreshes the stored Id.
  ruvoVME* GetLink(const char* name);
  int GetNumberOfLinks() const { return static_cast<int>(m_Links.size()); }
  const LinksMap& GetLinks() const { return m_Links; }
  const SubIdLinksList& GetPendingSubIdLinks() const { return m_PendingSubIdLinks; }
  // Back links: nodes holding a mandatory link of that name to this node.
  void AddBackLink(const char* name, ruvoVME* node);
  void RemoveBackLink(const char* name, ruvoVME* node);
  const BackLinksList& GetBackLinks() const { return m_BackLinks; }
  int GetNumberOfBackLinks() const { return static_cast<int>(m_BackLinks.size()); }
  // When set, GetMTime includes the modification times of linked nodes.
  void SetDependsOnLinkedNode(bool depends) { m_DependsOnLinkedNode = depends; }
  bool GetDependsOnLinkedNode() const { return m_DependsOnLinkedNode; }

  // ---- Attributes ----
  // Holds one reference to `attribute` (not null); releases a previous one.
  void SetAttribute(const char* name, ruvoAttribute* attribute);
  ruvoAttribute* GetAttribute(const char* name) const;
  void RemoveAttribute(const char* name);
  void RemoveAllAttributes();
  int GetNumberOfAttributes() const { return static_cast<int>(m_Attributes.size()); }
  const AttributesMap& GetAttributes() const { return m_Attributes; }
  // The attribute "TagArray", made and attached when missing.
  ruvoTagArray* GetTagArray();

  // ---- Copy and compare ----
  virtual bool CanCopy(ruvoVME* source);
  virtual int DeepCopy(ruvoVME* source);
  virtual int ShallowCopy(ruvoVME* source);
  virtual bool Equals(ruvoVME* other);

  // Own modification time, or the latest including linked nodes.
  vtkMTimeType GetMTime() override;

  // ---- Time ----
  virtual void SetTimeStamp(double t);
  virtual double GetTimeStamp() { return m_CurrentTime; }
  virtual void GetLocalTimeStamps(std::vector<double>& timeStamps) = 0;
  virtual void GetLocalTimeBounds(double timeBounds[2]);
  virtual void GetAbsTimeStamps(std::vector<double>& timeStamps);
  virtual void GetTimeStamps(std::vector<double>& timeStamps);
  virtual bool IsAnimated() { return false; }
  // Ascending union without duplicates; `result` may be `first`.
  static void MergeTimeStamps(const std::vector<double>& first,
                              const std::vector<double>& second,
                              std::vector<double>& result);

  // ---- Pose ----
  virtual void SetMatrix(const ruvoMatrix& matrix) = 0;
  virtual void SetAbsMatrix(const ruvoMatrix& matrix);
  // A negative time means the current time.
  void SetAbsMatrix(const ruvoMatrix& matrix, double t);
  // Angles in degrees; a negative time means the current time.
  void SetPose(double x, double y, double z, double rx, double ry, double rz, double t = -1);
  void SetPose(const double xyz[3], const double rxyz[3], double t = -1);
  // 1 when the pipe refuses the node.
  int SetMatrixPipe(ruvoMatrixPipe* pipe);
  ruvoMatrixPipe* GetMatrixPipe() const { return m_MatrixPipe; }
  ruvoAbsMatrixPipe* GetAbsMatrixPipe() const { return m_AbsMatrixPipe; }

  // ---- Data and output ----
  // 1 when the pipe refuses the node.
  virtual int SetDataPipe(ruvoDataPipe* pipe);
  ruvoDataPipe* GetDataPipe() const { return m_DataPipe; }
  virtual ruvoVMEOutput* GetOutput() { return m_Output; }
  // Takes ownership (the previous output is deleted; null removes it).
  void SetOutput(ruvoVMEOutput* output);
  virtual bool IsDataAvailable() { return true; }
  int GetDataUnavailable() const { return m_DataUnavailable; }
  // Class names of the visual pipes views build for the node.
  virtual ruvoString GetVisualPipe() { return ruvoString(""); }
  virtual ruvoString GetVisualPipeSlice() { return ruvoString(""); }

  // ---- Update and initialization ----
  virtual void Update();
  int Initialize();
  void Shutdown();
  bool IsInitialized() const { return m_Initialized; }

  // ---- Persistence flags ----
  void SetCrypting(int crypting);
  int GetCrypting() const { return m_Crypting; }
  int GetExpandedVME() const { return m_ExpandedVME; }
  void SetExpandedVME(int expanded) { m_ExpandedVME = expanded; }

  // ---- Printout and panel ----
  void Print(std::ostream& os, const int indent = 0) const override;
  // Builds the node panel (kept by the node) and returns it.
  virtual ruvoGUI* CreateGui();
  // The panel, built on first request.
  ruvoGUI* GetGui();
  ruvoGUI* GetGuiIfAny() const { return m_Gui; }
  void DeleteGui();

  // Storable part: the node keys ("Name", "Id", "Attributes", "Links",
  // "Children", "Crypting", "ExpandedVME"). A restore fails (1) on missing
  // or out-of-range values and on duplicate Ids in the restored subtree.
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  // Logs "Cannot copy VME of type <source's> into a VME of type <this
  // node's>" at the caller's location and answers 1: the refusal of a copy.
  int RefuseCopy(ruvoVME* source, const char* location, int line) const;

  ruvoVME();

  // Hooks of derived types.
  virtual void InternalShutdown() {}
  virtual int InternalInitialize();
  virtual void InternalPreUpdate() {}
  virtual void InternalUpdate() {}
  virtual void InternalSetTimeStamp(double t);

  // Base handling of events that OnEvent does not take itself.
  void OnNodeEvent(ruvoEventBase* event);

  // The printout into the log, one message per line.
  void PrintToLog();

  ruvoGUI* m_Gui = nullptr;
  ChildrenVector m_Children;
  ruvoVME* m_Parent = nullptr;
  AttributesMap m_Attributes;
  LinksMap m_Links;
  BackLinksList m_BackLinks;
  SubIdLinksList m_PendingSubIdLinks;
  ruvoString m_Name;
  ruvoString m_GuiName;
  int m_Id = -1;
  bool m_VisibleToTraverse = true;
  bool m_Initialized = false;
  bool m_DependsOnLinkedNode = false;
  ruvoDataPipe* m_DataPipe = nullptr;
  ruvoMatrixPipe* m_MatrixPipe = nullptr;
  ruvoAbsMatrixPipe* m_AbsMatrixPipe = nullptr;
  ruvoVMEOutput* m_Output = nullptr;
  double m_CurrentTime = 0.0;
  int m_Crypting = 0;
  int m_DataUnavailable = 0;
  int m_ExpandedVME = 1;

private:
  // Re-entry guard of GetMTime through links that form a cycle.
  bool m_InGetMTime = false;

  // Undoes the link's back link and observer entry (not the record).
  void UnhookLink(const std::string& name, ruvoVMELink& link);
  void ResolveLinks();
  void ResolveSubIdLinks();
  void OnLinkedNodeEvent(ruvoEventBase* event);
  // Restore helpers for the "Links" element and the "Children" vector.
  int RestoreLinks(ruvoStorageElement* node);
  int RestoreChildren(ruvoStorageElement* node);
  // Guard for temporary references that must not destroy the node.
  void HoldWithoutDestroy() { ++m_ReferenceCount; }
  void ReleaseWithoutDestroy() { --m_ReferenceCount; }
};

#endif

#pragma once
// The process tree: every game object that acts per frame is a Process, a
// node under one root. Once per frame the main loop walks the tree in
// pre-order (TranslateMessage): a node gets OnCreate in the first walk that
// reaches it and OnIdle in every walk after. Destroyed nodes are collected
// during the walk and deleted after it, each with its subtree.
//
// Links: children stand in descending priority along the sibling chain; only
// the first child carries the parent pointer (GetParent walks back to it).
#include <cstdint>

#include "system/heap.h"
#include "system/templatelib/array.h"

class Stage;

// Order among siblings: higher values come first.
enum PRIORITY : int16_t {
  PRI_YET = -1,
  PRI_LOW = 0x3FFD,
  PRI_ABOVELOW = 0x3FFE,
  PRI_BELOWNORMAL = 0x3FFF,
  PRI_NORMAL = 0x4000,
  PRI_ABOVENORMAL = 0x4001,
  PRI_BELOWHIGH = 0x4002,
  PRI_HIGH = 0x4003,
};

// Where a new child goes among children of equal priority.
enum PRIPOS { PP_HEAD = 0, PP_TAIL = 1 };

class Process : public HeapObject {
 public:
  // m_nState values.
  static constexpr int kCreated = 0;    // not yet walked
  static constexpr int kRunning = 1;    // OnCreate done; OnIdle every walk
  static constexpr int kHeld = 2;       // walked without a handler
  static constexpr int kDestroyed = 3;  // waiting to be deleted
  // Processes the dead list records per walk.
  static constexpr uint32_t kDeadListSize = 256;

  Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Handlers; the result of OnCreate and OnIdle decides whether the node's
  // children are walked in this walk.
  virtual bool OnCreate();
  virtual bool OnIdle();
  virtual bool OnDestroy();
  // Deletes the whole subtree below the process. A process still linked into
  // the tree is unlinked first, so its siblings and parent stay sound.
  virtual ~Process();

  // Inserts the process under lpParent (under the root when null) by
  // priority. With neither a parent nor a root the program stops.
  void Create(Process* lpParent, PRIORITY priority, PRIPOS priPos);

  // Inserts lpNewProcess (unlinked) among this process's children by
  // priority; a re-inserted process keeps its own children.
  void AddPriorityChild(Process* lpNewProcess, PRIPOS priPos);
  // Puts lpNewProcess between this process and its children: they become
  // the newcomer's children. Children the newcomer already has stay with it
  // (the adopted ones are merged in by priority, after equals).
  void AddChild(Process* lpNewProcess);
  // Inserts lpNewProcess right after this one in the sibling chain.
  void AddSibling(Process* lpNewProcess);
  // Appends lpNewProcess after the last child.
  void AddLastChild(Process* lpNewProcess);
  // Unlinks the process from its parent and siblings; its children stay.
  void Dangle();

  Process* GetParent();
  // False, and nothing moves, when the priority is unchanged; else re-inserts
  // the process under the same parent at its new priority.
  bool ChangePriority(PRIORITY priority, PRIPOS priPos);
  // Re-inserts the process first among its equals.
  void ToOldestSibling();

  // Runs OnDestroy (when running), shuts the subtree down and queues the
  // process for deletion after the walk. A second call does nothing more.
  bool DestroyProcess();

  void Pause(bool bPause) { m_bPaused = bPause; }
  static void PauseAll(bool bPause);

  void SetProcessName(const char* pName) { m_lpszProcessName = pName; }
  void SetCreaterStage(Stage* lpStage) { m_lpCreaterStage = lpStage; }

  // Runs one node's handler as the walk would, then walks its children (not
  // its siblings) unless the handler said no. Always true; null runs nothing.
  static bool SendMessage(Process* lpProc);
  // The frame's walk, then deletion of what it destroyed. Returns whether a
  // root exists.
  static bool TranslateMessage();

  // Per stage: Init makes the root; ShutDown runs OnDestroy over the tree and
  // marks it destroyed; Clear deletes it.
  static void Init();
  static bool ShutDown();
  static void Clear();

  // Read access for the engine and the scenes.
  PRIORITY GetPriority() const { return m_priority; }
  int GetState() const { return m_nState; }
  bool IsPaused() const { return m_bPaused; }
  const char* GetProcessName() const { return m_lpszProcessName; }
  Stage* GetCreaterStage() const { return m_lpCreaterStage; }
  Process* GetChild() const { return m_lpChild; }
  Process* GetPrevSibling() const { return m_lpPrevSibling; }
  Process* GetNextSibling() const { return m_lpNextSibling; }
  static Process* GetRootProcess() { return s_lpRootProcess; }

 protected:
  PRIORITY m_priority;
  int32_t m_nState;
  Stage* m_lpCreaterStage;
  Process* m_lpParent;  // set on the first child only
  Process* m_lpChild;
  Process* m_lpPrevSibling;
  Process* m_lpNextSibling;
  bool m_bPaused;
  const char* m_lpszProcessName;

 private:
  // The handler of one node; returns whether its children are walked.
  static bool RunHandler(Process* p);
  // Walks p, its subtree, and its later siblings with theirs.
  static void DoTranslateMessage(Process* p);
  // OnDestroy on every running process of p, its subtree and its later
  // siblings with theirs; all of them end destroyed.
  static void DoShutDown(Process* p);
  static void DoPauseAll(Process* p, bool bPause);
  void LinkAsOnlyChild(Process* lpNewProcess);

  static Process* s_lpRootProcess;
  static orvane::array<Process*, kDeadListSize> s_deadProcessList;
};

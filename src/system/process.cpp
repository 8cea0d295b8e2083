#include "system/process.h"

#include "platform/fatal.h"

Process* Process::s_lpRootProcess = nullptr;
orvane::array<Process*, Process::kDeadListSize> Process::s_deadProcessList;

namespace {

// Where a new process goes: before the first child c with c <= new (head of
// its equals) or c < new (tail of its equals). Signed 16-bit compare.
bool GoesBefore(PRIORITY existing, PRIORITY incoming, PRIPOS priPos) {
  return priPos == PP_HEAD ? existing <= incoming : existing < incoming;
}

}  // namespace

Process::Process()
    : m_priority(PRI_YET),
      m_nState(kCreated),
      m_lpCreaterStage(nullptr),
      m_lpParent(nullptr),
      m_lpChild(nullptr),
      m_lpPrevSibling(nullptr),
      m_lpNextSibling(nullptr),
      m_bPaused(false),
      m_lpszProcessName(nullptr) {}

bool Process::OnCreate() { return true; }
bool Process::OnIdle() { return true; }
bool Process::OnDestroy() { return true; }

Process::~Process() {
  Dangle();
  // The children one after another, each taking its own subtree: the chain
  // is unlinked first so no child reaches its siblings, and the depth of
  // the calls is the depth of the tree, not the length of a chain.
  Process* child = m_lpChild;
  m_lpChild = nullptr;
  while (child != nullptr) {
    Process* next = child->m_lpNextSibling;
    child->m_lpParent = nullptr;
    child->m_lpPrevSibling = nullptr;
    child->m_lpNextSibling = nullptr;
    delete child;
    child = next;
  }
}

void Process::Create(Process* lpParent, PRIORITY priority, PRIPOS priPos) {
  m_priority = priority;
  Process* parent = lpParent != nullptr ? lpParent : s_lpRootProcess;
  if (parent == nullptr) {
    platform::Fatal("process \"%s\" was created without a parent while there is no root process",
                    m_lpszProcessName != nullptr ? m_lpszProcessName : "unnamed");
  }
  parent->AddPriorityChild(this, priPos);
}

void Process::LinkAsOnlyChild(Process* lpNewProcess) {
  // The newcomer's own m_lpChild is left alone: a re-inserted process keeps
  // its children.
  lpNewProcess->m_lpParent = this;
  lpNewProcess->m_lpPrevSibling = nullptr;
  lpNewProcess->m_lpNextSibling = nullptr;
  m_lpChild = lpNewProcess;
}

void Process::AddPriorityChild(Process* lpNewProcess, PRIPOS priPos) {
  if (m_lpChild == nullptr) {
    LinkAsOnlyChild(lpNewProcess);
    return;
  }
  Process* c = m_lpChild;
  while (c != nullptr && !GoesBefore(c->m_priority, lpNewProcess->m_priority, priPos)) {
    c = c->m_lpNextSibling;
  }
  if (c == nullptr) {
    AddLastChild(lpNewProcess);
  } else if (c->m_lpPrevSibling != nullptr) {
    Process* p = c->m_lpPrevSibling;
    lpNewProcess->m_lpParent = nullptr;
    lpNewProcess->m_lpPrevSibling = p;
    lpNewProcess->m_lpNextSibling = c;
    p->m_lpNextSibling = lpNewProcess;
    c->m_lpPrevSibling = lpNewProcess;
  } else {
    lpNewProcess->m_lpPrevSibling = nullptr;
    lpNewProcess->m_lpNextSibling = c;
    c->m_lpPrevSibling = lpNewProcess;
    lpNewProcess->m_lpParent = this;
    m_lpChild = lpNewProcess;
    c->m_lpParent = nullptr;
  }
}

void Process::AddChild(Process* lpNewProcess) {
  Process* adopted = m_lpChild;
  if (adopted == nullptr) {
    LinkAsOnlyChild(lpNewProcess);
    return;
  }
  lpNewProcess->m_lpParent = this;
  m_lpChild = lpNewProcess;
  if (lpNewProcess->m_lpChild == nullptr) {
    lpNewProcess->m_lpChild = adopted;
    adopted->m_lpParent = lpNewProcess;
    return;
  }
  // The newcomer has children of its own: merge the adopted chain into
  // them instead of dropping them.
  while (adopted != nullptr) {
    Process* next = adopted->m_lpNextSibling;
    adopted->m_lpParent = nullptr;
    adopted->m_lpPrevSibling = nullptr;
    adopted->m_lpNextSibling = nullptr;
    lpNewProcess->AddPriorityChild(adopted, PP_TAIL);
    adopted = next;
  }
}

void Process::AddSibling(Process* lpNewProcess) {
  lpNewProcess->m_lpParent = nullptr;
  lpNewProcess->m_lpPrevSibling = this;
  lpNewProcess->m_lpNextSibling = m_lpNextSibling;
  if (m_lpNextSibling != nullptr) {
    m_lpNextSibling->m_lpPrevSibling = lpNewProcess;
  }
  m_lpNextSibling = lpNewProcess;
}

void Process::AddLastChild(Process* lpNewProcess) {
  if (m_lpChild == nullptr) {
    LinkAsOnlyChild(lpNewProcess);
    return;
  }
  Process* last = m_lpChild;
  while (last->m_lpNextSibling != nullptr) {
    last = last->m_lpNextSibling;
  }
  last->AddSibling(lpNewProcess);
}

void Process::Dangle() {
  if (m_lpPrevSibling != nullptr) {
    m_lpPrevSibling->m_lpNextSibling = m_lpNextSibling;
    if (m_lpNextSibling != nullptr) {
      m_lpNextSibling->m_lpPrevSibling = m_lpPrevSibling;
    }
  } else {
    // The first child (or a detached process): the next sibling becomes the
    // first child and takes over the parent pointer.
    if (m_lpParent != nullptr) {
      m_lpParent->m_lpChild = m_lpNextSibling;
    }
    if (m_lpNextSibling != nullptr) {
      m_lpNextSibling->m_lpPrevSibling = nullptr;
      m_lpNextSibling->m_lpParent = m_lpParent;
    }
  }
  m_lpParent = nullptr;
  m_lpPrevSibling = nullptr;
  m_lpNextSibling = nullptr;
}

Process* Process::GetParent() {
  Process* p = this;
  while (p->m_lpPrevSibling != nullptr) {
    p = p->m_lpPrevSibling;
  }
  return p->m_lpParent;
}

bool Process::ChangePriority(PRIORITY priority, PRIPOS priPos) {
  if (m_priority == priority) {
    return false;
  }
  m_priority = priority;
  Process* parent = GetParent();
  if (parent != nullptr) {  // the root has no siblings to move among
    Dangle();
    parent->AddPriorityChild(this, priPos);
  }
  return true;
}

void Process::ToOldestSibling() {
  Process* parent = GetParent();
  if (parent != nullptr) {
    Dangle();
    parent->AddPriorityChild(this, PP_HEAD);
  }
}

bool Process::DestroyProcess() {
  if (m_nState == kDestroyed) {
    return true;
  }
  if (m_nState == kRunning) {
    OnDestroy();
  }
  m_nState = kDestroyed;
  DoShutDown(m_lpChild);
  // With the dead list full the process is not recorded: it stays linked,
  // destroyed (no handler runs for it), and goes with an ancestor or Clear.
  s_deadProcessList.push_back(this);
  return true;
}

void Process::DoShutDown(Process* p) {
  for (; p != nullptr; p = p->m_lpNextSibling) {
    if (p->m_nState == kRunning) {
      p->OnDestroy();
    }
    p->m_nState = kDestroyed;
    DoShutDown(p->m_lpChild);
  }
}

void Process::PauseAll(bool bPause) { DoPauseAll(s_lpRootProcess, bPause); }

void Process::DoPauseAll(Process* p, bool bPause) {
  for (; p != nullptr; p = p->m_lpNextSibling) {
    p->m_bPaused = bPause;
    DoPauseAll(p->m_lpChild, bPause);
  }
}

bool Process::RunHandler(Process* p) {
  if (p->m_bPaused) {
    return true;
  }
  switch (p->m_nState) {
    case kCreated: {
      bool walkChildren = p->OnCreate();
      if (p->m_nState != kDestroyed) {
        p->m_nState = kRunning;  // OnIdle first runs in the next walk
      }
      return walkChildren;
    }
    case kRunning:
      return p->OnIdle();
    default:
      return true;
  }
}

void Process::DoTranslateMessage(Process* p) {
  // The next sibling is read only after the node and its subtree have run:
  // handlers may insert siblings after it or move it.
  for (; p != nullptr; p = p->m_lpNextSibling) {
    if (RunHandler(p)) {
      DoTranslateMessage(p->m_lpChild);
    }
  }
}

bool Process::SendMessage(Process* lpProc) {
  // Null is an empty walk, as it is for the frame's walk: nothing runs, and
  // the answer is the same true as for any other node.
  if (lpProc == nullptr) {
    return true;
  }
  if (RunHandler(lpProc)) {
    DoTranslateMessage(lpProc->m_lpChild);
  }
  return true;
}

bool Process::TranslateMessage() {
  s_deadProcessList.m_nNumElement = 0;
  DoTranslateMessage(s_lpRootProcess);

  uint32_t dead = s_deadProcessList.m_nNumElement;
  if (dead > 0) {
    // The stand-in graphics path runs each sent list to completion when it
    // is sent, so no list in flight can still refer to these objects.
    //
    // Every recorded process is unlinked before any is deleted: one may sit
    // inside the subtree of one recorded before it (a child created under a
    // destroyed process and destroyed in the same walk), and deleting the
    // outer one first would delete it under its own entry.
    for (uint32_t i = 0; i < dead; ++i) {
      Process* p = s_deadProcessList[i];
      if (p == s_lpRootProcess) {
        s_lpRootProcess = nullptr;
      }
      p->Dangle();
    }
    for (uint32_t i = 0; i < dead; ++i) {
      delete s_deadProcessList[i];
    }
    s_deadProcessList.m_nNumElement = 0;
  }
  return s_lpRootProcess != nullptr;
}

void Process::Init() {
  s_lpRootProcess = new Process;
  s_lpRootProcess->SetProcessName("root");
}

bool Process::ShutDown() {
  DoShutDown(s_lpRootProcess);
  return true;
}

void Process::Clear() {
  delete s_lpRootProcess;
  s_lpRootProcess = nullptr;
  // Entries recorded since the last walk point into the deleted tree.
  s_deadProcessList.m_nNumElement = 0;
}

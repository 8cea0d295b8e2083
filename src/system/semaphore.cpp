/*
 * Owns one kernel semaphore for the object's lifetime: the constructor creates it or stops the
 * program, Lock and Unlock turn kernel results into bool, and the destructor removes it.
 */
#include "system/semaphore.h"

#include "platform/fatal.h"

using platform::Kernel;

Semaphore::Semaphore(unsigned int nMaxCount, unsigned int nInitialCount) : m_semaphoreID(-1) {
  m_semaParam.maxCount = static_cast<int>(nMaxCount);
  m_semaParam.initCount = static_cast<int>(nInitialCount);
  m_semaParam.option = 0;
  int id = Kernel::NewSemaphore(m_semaParam, "a Semaphore object");
  // Zero counts as failure too, matching the destructor, which removes only ids above 0.
  if (id <= 0) {
    platform::Fatal("cannot create a semaphore of maximum %u and initial count %u (kernel result %d)",
                    nMaxCount, nInitialCount, id);
  }
  m_semaphoreID = id;
}

Semaphore::~Semaphore() {
  if (m_semaphoreID > 0) {
    Kernel::RemoveSemaphore(m_semaphoreID);
  }
}

bool Semaphore::Lock(bool bBlock) {
  int result = bBlock ? Kernel::Acquire(m_semaphoreID) : Kernel::TryAcquire(m_semaphoreID);
  return result >= 0;
}

bool Semaphore::Unlock() { return Kernel::Release(m_semaphoreID) >= 0; }

#pragma once
// A counting semaphore of the kernel. The program's one instance is the disc
// drive lock, taken by polling (Lock(false)) so that no frame ever blocks on
// the drive.
#include "platform/kernel.h"

class Semaphore {
 public:
  // Creates the kernel semaphore. One the kernel cannot make stops the
  // program: every later Lock would fail and its users would poll for ever.
  Semaphore(unsigned int nMaxCount, unsigned int nInitialCount);
  virtual ~Semaphore();

  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Takes one count: waits for it when bBlock, else only polls. False when
  // it was not taken (polled while unavailable, or no such semaphore).
  virtual bool Lock(bool bBlock);
  // Gives one count back. False when the kernel refused it (the count was
  // already at its maximum): an Unlock without a Lock is not a success.
  virtual bool Unlock();

 private:
  int m_semaphoreID;
  platform::SemaParam m_semaParam;
};

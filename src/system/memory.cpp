/*
 * Plain byte loops fill, copy and compare memory and strings; StrCat builds on StrCpy, ZeroMemory
 * on FillMemory, and the caller guarantees room.
 */
#include "memory.h"

void FillMemory(void* p, unsigned int n, unsigned char c) {
  auto* d = static_cast<unsigned char*>(p);
  for (unsigned int i = 0; i < n; ++i) {
    d[i] = c;
  }
}

void CopyMemory(void* dst, const void* src, unsigned int n) {
  // A forward byte loop, lowest address first (not memmove).
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  for (unsigned int i = 0; i < n; ++i) {
    d[i] = s[i];
  }
}

void ZeroMemory(void* p, unsigned int n) { FillMemory(p, n, 0); }

char* StrCat(char* dst, const char* src) {
  char* d = dst;
  while (*d != '\0') {
    ++d;
  }
  StrCpy(d, src);
  return dst;
}

// Testing only a for the terminator is enough: if b ends first, the characters differ. Byte 0x80
// against 'a' gives -128 - 97 = -225.
int StrCmp(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(static_cast<signed char>(*a)) - static_cast<int>(static_cast<signed char>(*b));
}

int StrLen(const char* s) {
  int n = 0;
  while (s[n] != '\0') {
    ++n;
  }
  return n;
}

void StrCpy(char* dst, const char* src) {
  while ((*dst++ = *src++) != '\0') {
  }
}

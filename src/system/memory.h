#pragma once
// Byte-wise memory and string helpers used throughout the engine. They work
// one byte at a time, lowest address first, and do not handle overlapping
// ranges: CopyMemory with a destination inside the source repeats bytes.

void FillMemory(void* p, unsigned int n, unsigned char c);
void CopyMemory(void* dst, const void* src, unsigned int n);
void ZeroMemory(void* p, unsigned int n);

// Appends src and its terminator at the end of dst; returns dst.
char* StrCat(char* dst, const char* src);
// 0 when equal, else the difference of the first differing characters taken
// as signed 8-bit values (a's minus b's).
int StrCmp(const char* a, const char* b);
// Characters before the terminator.
int StrLen(const char* s);
// Copies src and its terminator.
void StrCpy(char* dst, const char* src);

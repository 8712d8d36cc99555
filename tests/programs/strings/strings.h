// The functions of the strings program: the inline string and memory loops
// of Visual C++ written by hand (strings.asm), and the C++ side (main.cpp).
#pragma once

// strings.asm
unsigned int TextLength(const char* text);
unsigned int TextSize(const char* text);
void ReportLength(const char* text);
void CopyBlock(void* target, const void* source, unsigned int bytes);
void CopyQuad(int* target, const int* source);
void ClearRecord(char* record);
void ZeroBlock(void* target, unsigned int bytes);
void AppendText(char* target, const char* source);
int CompareBlocks(const void* first, const void* second, unsigned int bytes);
unsigned int TextCells(const char* text);
bool SameBlocks(const void* first, const void* second, unsigned int bytes);

// main.cpp
void ShowLength(unsigned int length);

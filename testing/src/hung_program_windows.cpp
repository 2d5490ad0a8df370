// A program that never answers and keeps its standard streams open: the Wine lane puts it where
// z8_host.exe looks for a program, to see the deadline end it.
#include <windows.h>

int main() {
  for (;;) ::Sleep(INFINITE);
}

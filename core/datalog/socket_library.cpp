#include "socket_library.h"

#ifdef _WIN32
#include <winsock2.h>

static bool started = false;

void socketLibraryStart() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  started = true;
  // A library that offers another version than 2.2 is not used.
  if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
    WSACleanup();
    started = false;
  }
}

void socketLibraryRelease() {
  if (started) WSACleanup();
  started = false;
}
#else
void socketLibraryStart() {}
void socketLibraryRelease() {}
#endif

#pragma once
// Start-up and release of the platform's socket library, once per module.
// Both are empty where sockets need no start-up.

void socketLibraryStart();
void socketLibraryRelease();

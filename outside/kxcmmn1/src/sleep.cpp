// Waiting.
#include "kxcmmn1.h"

#include <chrono>
#include <thread>

void KXSLEEP(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The program the kernel tests start.
//   child args <out> ...      writes the show code and every argument after <out>, each ended by a zero
//   child gmem <handle> <out> writes the size and the bytes of the global block with that handle
//   child ini <file> <section> <prefix> <count>   writes count keys <prefix><n>=<n>
//   child wait <path>         ends once <path> exists (at most a minute)
//   child tick <out>          writes GetTickCount() and PelquinTime()
//   child alloc <out>         takes a window handle and a global block, writes both numbers and ends normally
//   child many <n> <out> <stop>  takes n window handles, writes them, holds them until <stop> exists
//   child churn <n> <out> <stop> takes n window handles, freeing two of every three as it goes, writes
//                             those it kept, holds them until <stop> exists
//   child hold <n> <out> <stop>  as many, and a global block of 64 bytes after the window handles
//   child self <out>          writes its own instance handle and whether the environment still names it
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

#include "win/kernel.h"

static int WriteOut(const char* path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
  return f ? 0 : 4;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  if (mode == "args") {
    const char* show = getenv("PELQUIN_CMDSHOW");
    std::string out = std::string(show ? show : "none") + '\0';
    for (int i = 3; i < argc; ++i) out += std::string(argv[i]) + '\0';
    return WriteOut(argv[2], out);
  }
  if (mode == "gmem" && argc >= 4) {
    HGLOBAL h = HandleFromValue<HGLOBAL>(UINT(strtoul(argv[2], nullptr, 10)));
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p) return 3;
    DWORD size = GlobalSize(h);
    std::string out = std::to_string(size) + ":" + std::string(p, size);
    GlobalUnlock(h);
    return WriteOut(argv[3], out);
  }
  if (mode == "ini" && argc >= 6) {
    int count = atoi(argv[5]);
    for (int i = 0; i < count; ++i) {
      std::string key = std::string(argv[4]) + std::to_string(i);
      if (!WritePrivateProfileString(argv[3], key.c_str(), std::to_string(i).c_str(), argv[2])) return 5;
    }
    return 0;
  }
  if (mode == "wait") {
    for (int i = 0; i < 12000 && access(argv[2], F_OK) != 0; ++i) usleep(5000);
    return 0;
  }
  if (mode == "tick") {
    return WriteOut(argv[2], std::to_string(GetTickCount()) + " " + std::to_string(PelquinTime()));
  }
  if (mode == "alloc") {
    UINT w = PelquinAllocHandle('W');
    HGLOBAL g = GlobalAlloc(GHND, 100);
    return WriteOut(argv[2], std::to_string(w) + " " + std::to_string(HandleValue(g)));
  }
  if ((mode == "many" || mode == "churn" || mode == "hold") && argc >= 5) {
    std::deque<UINT> kept;
    for (int i = 0, n = atoi(argv[2]); i < n; ++i) {
      kept.push_back(PelquinAllocHandle('W'));
      if (mode == "churn" && i % 3 == 2) {
        PelquinFreeHandle(kept.front());
        kept.pop_front();
        PelquinFreeHandle(kept.back());
        kept.pop_back();
      }
    }
    if (mode == "hold") kept.push_back(HandleValue(GlobalAlloc(GHND, 64)));
    std::string list;
    for (UINT h : kept) list += std::to_string(h) + "\n";
    std::string tmp = std::string(argv[3]) + ".part";
    if (WriteOut(tmp.c_str(), list) != 0 || rename(tmp.c_str(), argv[3]) != 0) return 4;
    for (int i = 0; i < 12000 && access(argv[4], F_OK) != 0; ++i) usleep(5000);
    return 0;
  }
  if (mode == "self") {
    UINT self = HandleValue(PelquinCurrentInstance());
    return WriteOut(argv[2], std::to_string(self) + (getenv("PELQUIN_HINSTANCE") ? " still set" : ""));
  }
  return 2;
}

// What the test program and its peer agree on: titles and private messages.
#pragma once

#include "windows.h"

namespace peer {

constexpr const char* kTitleA = "Pelquin Peer A";
constexpr const char* kTitleB = "Pelquin Peer B";
constexpr UINT kText = WM_USER + 10;    // text in
constexpr UINT kGlobal = WM_USER + 11;  // global-memory handle
constexpr UINT kBlock = WM_USER + 12;   // block of kBlockSize bytes
constexpr DWORD kBlockSize = 16;
constexpr UINT kMixed = WM_USER + 13;   // a number, but a text with wParam kMixedText
constexpr WPARAM kMixedText = 50;
constexpr UINT kSeq = WM_USER + 20;     // posted in order
constexpr UINT kSeqEnd = WM_USER + 21;
constexpr UINT kNested = WM_USER + 30;  // B to A; A calls B back while B waits
constexpr UINT kCallBack = WM_USER + 31;
constexpr UINT kCross = WM_USER + 33;   // both send at once
constexpr UINT kReply = WM_USER + 40;   // answered early with ReplyMessage
constexpr UINT kToQueue = WM_USER + 41; // posted to the program, no window
constexpr UINT kBusy = WM_USER + 42;    // B runs a loop of its own for wParam ms, then answers 42

inline void Describe() {
  PelquinDescribeMessage(kText, PELQUIN_LPARAM_TEXT, 0);
  PelquinDescribeMessage(kGlobal, PELQUIN_LPARAM_GLOBAL, 0);
  PelquinDescribeMessage(kBlock, PELQUIN_LPARAM_BLOCK, kBlockSize);
  PelquinDescribeMessageParam(kMixed, kMixedText, PELQUIN_LPARAM_TEXT, 0);
  for (UINT msg : {kMixed, kSeq, kSeqEnd, kNested, kCallBack, kCross, kReply, kToQueue, kBusy})
    PelquinDescribeMessage(msg, PELQUIN_LPARAM_VALUE, 0);
}

}  // namespace peer

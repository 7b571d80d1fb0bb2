// The terminal's serial link for one connection: the modem call handler
// with the connection's line settings, dialling and logon steps, answering,
// the receive pump into the emulator, ring counting, the Zmodem start mark,
// the call status and the learn-script recorder.
#pragma once

#include "modemcall.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class CTermEmulator;
class CQTERMSETTINGS;

// Writes a script of the dialogue with the host while the user works.
class CLearnRecorder {
 public:
  CLearnRecorder() = default;
  ~CLearnRecorder();
  // 0 when recording, -1 when the file cannot be created.  Without a port
  // the header takes the connection's line settings.
  int StartRecording(const char* fileName, GFSERIAL* port, const CQTERMSETTINGS* settings);
  void StopRecording();
  void RecordReceived(uint8_t b);
  void RecordTyped(uint8_t b);
  bool Recording() const { return file_ != nullptr; }
  // False once a write failed (the recording then stopped).
  bool WriteFailed() const { return failed_; }

 private:
  void Write(const char* text);
  void WriteByte(uint8_t b);
  void CloseText();
  void WriteWait();

  int received_ = 0;
  int column_ = 0;
  uint8_t lastSix_[6] = {};
  uint8_t lastTyped_ = 0;
  DWORD typedTime_ = 0, referenceTime_ = 0, lineCompleted_ = 0;
  int typedSinceReceived_ = 0;
  int atLineStart_ = 1;
  int pauseDue_ = 0;
  int expectEcho_ = 0;
  // What the host sent lately, lower case: a password prompt among it keeps
  // the next typed line out of the script.
  char recent_[24] = {};
  bool secretLine_ = false;
  bool failed_ = false;
  FILE* file_ = nullptr;
};

class CTermConnection : public CModemCallHandler {
 public:
  CTermConnection(CTermEmulator* emulator, CQTERMSETTINGS* settings);
  ~CTermConnection() override;

  void OnChar(char ch) override;
  void OnRing() override;

  int SetPort(GFSERIAL* port);
  const unsigned char* UpdateStatus();
  int SetupPort(const unsigned char* block);
  void SetDialWindow(HWND dialog) { dialWindow = dialog; }
  HWND GetDialWindow() const { return dialWindow; }
  void SendByte(char ch);
  // `record`: whether a running learn script records the text (what the
  // user sends is recorded; replies and logon steps are not).
  void SendText(char* text, bool record = true);
  void SetOnline(int flag) { online = flag; }
  int IsOnline() const { return online; }
  int LearnControl(int mode, const char* fileName);
  LRESULT ReceivePump(WPARAM wParam, LPARAM lParam);
  void ResetRingCount();
  int InitModem();
  int DialNumber(char* number, int logon, char dialMethod);
  int AnswerIncoming();
  bool HangUpLine();
  int SendBreak();
  int RunLogonSteps();
  int WaitForText(const char* text, int seconds);
  CLearnRecorder& Recorder() { return recorder; }
  int RingCount() const { return ringCount; }

  // What would go to the port goes here instead when set.
  void SetSink(std::function<void(const char*, size_t)> sink) { sink_ = std::move(sink); }

 private:
  void Put(const char* data, size_t n);
  void MatchZmodem(uint8_t b);
  void CountRing();
  HWND ViewWindow() const;

  int online = 1;
  CTermEmulator* emulator;
  CQTERMSETTINGS* settings;
  CLearnRecorder recorder;
  char* rxBuffer = nullptr;
  HWND dialWindow = nullptr;
  int zmodemMatching = 0;
  int zmodemPos = 0;
  int learning = 0;
  int echo = 1;
  int ringCount = 0;
  std::function<void(const char*, size_t)> sink_;
  std::string unsent_;  // bytes the port did not take yet
};

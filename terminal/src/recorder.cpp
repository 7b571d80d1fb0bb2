#include "kxcomm2.h"
#include "kxtset1.h"
#include "termconn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

CLearnRecorder::~CLearnRecorder() {
  if (file_) fclose(file_);
}

void CLearnRecorder::Write(const char* text) {
  if (!file_) return;
  const size_t n = std::strlen(text);
  if (fwrite(text, 1, n, file_) != n) {
    failed_ = true;
    fclose(file_);
    file_ = nullptr;
    return;
  }
  if (n && text[n - 1] == '\n') column_ = 0;
  else column_ += int(n);
}

void CLearnRecorder::WriteByte(uint8_t b) {
  char out[16];
  if (b >= 32 && b <= 122 && b != '"' && b != '\\') {
    out[0] = char(b);
    out[1] = 0;
  } else if (b == '\\') {
    std::strcpy(out, "\\x5c");
  } else if (b == 8) {
    std::strcpy(out, "\\b");
  } else if (b == 9) {
    std::strcpy(out, "\\t");
  } else if (b == 10) {
    std::strcpy(out, "\\n");
  } else if (b == 13) {
    std::strcpy(out, "\\r");
  } else if (b == '"') {
    std::strcpy(out, "\\q");
  } else {
    // Bytes from 128 up count as negative 16-bit values.
    const unsigned v = b >= 128 ? 0xFF00u | b : b;
    std::snprintf(out, sizeof out, "\\x%x", v);
  }
  Write(out);
}

int CLearnRecorder::StartRecording(const char* fileName, GFSERIAL* port, const CQTERMSETTINGS* settings) {
  if (file_ || !fileName || !*fileName) return -1;
  atLineStart_ = 1;
  pauseDue_ = 0;
  typedSinceReceived_ = 0;
  received_ = 0;
  expectEcho_ = 0;
  secretLine_ = false;
  failed_ = false;
  std::memset(recent_, 0, sizeof recent_);
  const int fd = open(fileName, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  fchmod(fd, 0600);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    return -1;
  }
  column_ = 0;
  referenceTime_ = GetTickCount();
  long baud = 19200;
  int bits = 8, stop = 1;
  char parity = 'N';
  if (port) {
    baud = port->BAUDRATE();
    bits = port->DATALENGTH();
    parity = port->PARITY();
    stop = port->STOPBITS();
  } else if (settings) {
    baud = settings->Get32(termset::SpeedAt);
    bits = settings->RECORD()[termset::DataBitsAt];
    stop = settings->RECORD()[termset::StopBitsAt];
    const std::string p = settings->Text(termset::ParityAt, termset::ParitySize);
    parity = p.empty() ? 'N' : p[0];
  }
  char header[256];
  std::snprintf(header, sizeof header,
                "\r\nFUNCTION main()\r\n\r\n    SetBaudRate(%ld)\r\n    SetDataBits(%d)\r\n    SetParity(\"%c\")\r\n"
                "    SetStopBits(\"%d\")\r\n\r\n",
                baud, bits, parity, stop);
  Write(header);
  return file_ ? 0 : -1;
}

void CLearnRecorder::CloseText() {
  if (!atLineStart_) {
    Write("\")\r\n");
    atLineStart_ = 1;
  }
}

void CLearnRecorder::StopRecording() {
  if (!file_) return;
  CloseText();
  Write("\r\nENDFUNCTION\r\n");
  if (file_) {
    if (fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
}

void CLearnRecorder::RecordReceived(uint8_t b) {
  if (!file_) return;
  if (expectEcho_ && b == lastTyped_) {
    expectEcho_ = 0;
    return;
  }
  if (received_ == 6) {
    std::memmove(lastSix_, lastSix_ + 1, 5);
    lastSix_[5] = b;
  } else {
    lastSix_[received_++] = b;
  }
  std::memmove(recent_, recent_ + 1, sizeof recent_ - 2);
  recent_[sizeof recent_ - 2] = char(std::tolower(b));
  const size_t n = sizeof recent_ - 1;
  if (memmem(recent_, n, "password", 8) || memmem(recent_, n, "passwd", 6)) secretLine_ = true;
  if (!atLineStart_ && !typedSinceReceived_) CloseText();
  else typedSinceReceived_ = 0;
}

void CLearnRecorder::WriteWait() {
  if (received_ < 6) return;
  pauseDue_ = 0;
  typedTime_ = GetTickCount();
  char line[128];
  std::string text;
  Write("\r\n    WaitForString(\"");
  for (int i = 0; i < 6; ++i) WriteByte(lastSix_[i]);
  std::snprintf(line, sizeof line, "\", %lu)\r\n", (unsigned long)((typedTime_ - referenceTime_) / 1000 + 10));
  Write(line);
  received_ = 0;
}

void CLearnRecorder::RecordTyped(uint8_t b) {
  if (!file_) return;
  expectEcho_ = 1;
  lastTyped_ = b;
  typedTime_ = GetTickCount();
  // What is typed after a password prompt stays out of the script; its
  // Enter is kept.
  const bool secret = secretLine_ && b != 13;
  if (atLineStart_) {
    WriteWait();
    if (b == 13) {
      if (pauseDue_) {
        char line[64];
        std::snprintf(line, sizeof line, "    WaitForSecs(%lu)\r\n",
                      (unsigned long)((typedTime_ - lineCompleted_) / 1000));
        Write(line);
      }
      Write("    HostOut(\"\\r\\n\")\r\n");
      lineCompleted_ = GetTickCount();
      pauseDue_ = 1;
      secretLine_ = false;
    } else if (!secret) {
      Write("    HostOut(\"");
      atLineStart_ = 0;
      WriteByte(b);
    }
  } else if (b == 13) {
    Write("\\r\\n\")\r\n");
    lineCompleted_ = GetTickCount();
    atLineStart_ = 1;
    pauseDue_ = 1;
    secretLine_ = false;
  } else if (!secret) {
    if (column_ > 67) Write("\")\r\n    HostOut(\"");
    WriteByte(b);
    atLineStart_ = 0;
  }
  typedSinceReceived_ = 1;
  referenceTime_ = GetTickCount();
}

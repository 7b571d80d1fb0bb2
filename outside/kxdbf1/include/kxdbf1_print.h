// Printing a table: one line per record, a title and the column names on
// every page, through the printer the setup dialog chose (else WIN.INI's
// [windows] device).
#pragma once

#include "kxdbf1.h"

#include <string>
#include <vector>

class PRTDBF {
 public:
  PRTDBF(HWND owner, HINSTANCE instance);
  virtual ~PRTDBF();
  PRTDBF(const PRTDBF&) = delete;
  PRTDBF& operator=(const PRTDBF&) = delete;

  // The print setup dialog; the chosen printer is kept.  1 when one was chosen.
  int SETUPPRINT();
  // Rows first .. first + count - 1 of the table's order; the option is
  // numeric item 79 (0: the lines only; 1: with a header on every page).
  int BEGINPRINT(const char* title, long first, long count, int option);
  // 1 when a document was printed; 0 when no printer or row could be used.
  int PRINT();
  int ENDPRINT();
  const std::string& GETDEVICE() const { return device_; }

 protected:
  // The texts of one row's columns; false past the end.
  virtual bool Line(long row, std::vector<std::string>* cells) = 0;
  virtual std::vector<std::string> Heads() = 0;
  // After a row went to the printer.
  virtual void Printed(long) {}
  virtual bool Open() { return true; }
  virtual void Close() {}

  HWND owner_;
  HINSTANCE instance_;
  std::string device_;  // chosen in SETUPPRINT
  std::string title_;
  long first_ = 0, count_ = 0;
  int option_ = 0;
};

class PRTLOGDBF : public PRTDBF {
 public:
  // The fifteen dial-method names (each up to 80 characters), for the
  // DialingMethod column.
  PRTLOGDBF(HWND owner, HINSTANCE instance, const char (*dialNames)[81]);
  // The folder printed: its name (the records' folder) and title.
  void SETFOLDER(const char* name, const char* title);
  // Field f (0-19) of the item grid and its name; fields without a name are not printed.
  void SETFIELDNAME(int field, const char* name);
  void SETLOGDBFIDX(LOGINDEX index) { index_ = index; }
  void SETLOGDBF(LOGDBF* table) { table_ = table; }

 protected:
  bool Line(long row, std::vector<std::string>* cells) override;
  std::vector<std::string> Heads() override;
  void Printed(long row) override;
  bool Open() override;
  void Close() override;

 private:
  std::string folder_, folderTitle_;
  std::string fields_[20];
  std::vector<std::string> dialNames_;
  LOGINDEX index_ = LOGINDEX_RECORDNUMBER;
  LOGDBF* table_ = nullptr;
  LOGRECORDFRAME record_{};
  std::vector<LOGRECORDFRAME> rows_;
};

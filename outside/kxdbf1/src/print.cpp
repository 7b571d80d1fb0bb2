// Table printing: lines of column texts on as many pages as they need.
#include "kxdbf1_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

PRTDBF::PRTDBF(HWND owner, HINSTANCE instance) : owner_(owner), instance_(instance) {}
PRTDBF::~PRTDBF() = default;

int PRTDBF::SETUPPRINT() {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner_;
  pd.Flags = PD_PRINTSETUP;
  if (!PrintDlg(&pd)) return 0;
  std::string chosen = pd.hDevNames ? PelquinDevNamesDevice(pd.hDevNames) : std::string();
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (chosen.empty()) return 0;
  device_ = chosen;
  return 1;
}

int PRTDBF::BEGINPRINT(const char* title, long first, long count, int option) {
  title_ = title ? title : "";
  first_ = std::max(0L, first);
  count_ = std::max(0L, count);
  option_ = option;
  return 1;
}

int PRTDBF::ENDPRINT() { return 1; }

int PRTDBF::PRINT() {
  std::string device = device_;
  if (device.empty()) {
    // WIN.INI's printer: "name,driver,port".
    char entry[256] = {};
    GetProfileString("windows", "device", "", entry, sizeof entry);
    device = entry;
    device = device.substr(0, device.find(','));
  }
  if (count_ <= 0 || !Open()) return 0;
  HDC dc = CreateDC("WINSPOOL", device.c_str(), nullptr, nullptr);
  if (!dc) {
    Close();
    return 0;
  }
  DOCINFO doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title_.c_str();
  if (StartDoc(dc, &doc) <= 0) {
    DeleteDC(dc);
    Close();
    return 0;
  }
  const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  HFONT font = CreateFont(-std::max(10, height / 70), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  TEXTMETRIC tm{};
  const int margin = width / 20;
  std::vector<std::string> heads = Heads();
  const int columns = std::max<int>(1, int(heads.size()));
  const int columnWidth = (width - 2 * margin) / columns;
  int y = 0, lineHeight = 0;
  bool pageOpen = false;
  auto newPage = [&] {
    if (pageOpen) EndPage(dc);
    StartPage(dc);
    pageOpen = true;
    SelectObject(dc, font);
    GetTextMetrics(dc, &tm);
    lineHeight = tm.tmHeight + tm.tmExternalLeading + 2;
    y = margin;
    TextOut(dc, margin, y, title_.c_str(), int(title_.size()));
    y += lineHeight * 2;
    for (int c = 0; c < int(heads.size()); ++c)
      TextOut(dc, margin + c * columnWidth, y, heads[size_t(c)].c_str(), int(heads[size_t(c)].size()));
    y += lineHeight + lineHeight / 2;
  };
  int printed = 0;
  std::vector<std::string> cells;
  for (long row = first_; row < first_ + count_; ++row) {
    cells.clear();
    if (!Line(row, &cells)) break;
    if (!pageOpen || y + lineHeight > height - margin) newPage();
    for (int c = 0; c < int(cells.size()) && c < columns; ++c) {
      RECT clip{margin + c * columnWidth, y, margin + (c + 1) * columnWidth - 4, y + lineHeight};
      ExtTextOut(dc, clip.left, y, ETO_CLIPPED, &clip, cells[size_t(c)].c_str(), UINT(cells[size_t(c)].size()),
                 nullptr);
    }
    y += lineHeight;
    Printed(row);
    ++printed;
  }
  if (pageOpen) EndPage(dc);
  if (printed) EndDoc(dc);
  else AbortDoc(dc);
  DeleteObject(font);
  DeleteDC(dc);
  Close();
  return printed ? 1 : 0;
}

// ---- The log table ---------------------------------------------------------------------
PRTLOGDBF::PRTLOGDBF(HWND owner, HINSTANCE instance, const char (*dialNames)[81]) : PRTDBF(owner, instance) {
  for (int i = 0; i < 15; ++i) dialNames_.push_back(dialNames ? le::GetText(reinterpret_cast<const uint8_t*>(dialNames[i]), 0, 81) : "");
}

void PRTLOGDBF::SETFOLDER(const char* name, const char* title) {
  folder_ = name ? name : "";
  folderTitle_ = title ? title : "";
}

void PRTLOGDBF::SETFIELDNAME(int field, const char* name) {
  if (field >= 0 && field < 20) fields_[field] = name ? name : "";
}

// The rows are read before any is flagged: the printed flag may move a
// record within an order by flags.
bool PRTLOGDBF::Open() {
  rows_.clear();
  if (!table_ || table_->OPEN() != 1) return false;
  for (long row = first_; row < first_ + count_; ++row) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetFolder(folder_.c_str());
    if (table_->GETRECORDFROMOFFSET(&r, row, 1, index_) != 1) break;
    rows_.push_back(r);
  }
  return true;
}
void PRTLOGDBF::Close() {
  if (table_) table_->CLOSE();
}

std::vector<std::string> PRTLOGDBF::Heads() {
  std::vector<std::string> heads;
  for (const auto& f : fields_)
    if (!f.empty()) heads.push_back(f);
  return heads;
}

namespace {

std::string Cell(const LOGRECORDFRAME& r, const std::string& field, const std::vector<std::string>& dialNames) {
  char text[64];
  if (field == "RecordNumber") return std::to_string(r.RecordNumber());
  if (field == "Number") return r.Number();
  if (field == "StationID") return r.Station();
  if (field == "Subject") return r.Subject();
  if (field == "Company") return r.Company();
  if (field == "KeyWords") return r.KeyWords();
  if (field == "Name") return r.Name();
  if (field == "Location") return r.Location();
  if (field == "Attempts") return std::to_string(r.Attempts());
  if (field == "ConnectionRate") return std::to_string(r.ConnectionRate());
  if (field == "Size") return std::to_string(r.Amount());
  if (field == "AmountSent") return std::to_string(r.AmountSent());
  if (field == "Type") return std::to_string(r.Type());
  if (field == "Status") {
    std::snprintf(text, sizeof text, "%04X", r.Flags());
    return text;
  }
  if (field == "Date") {
    char out[16] = {};
    FORMATDATEFOROUTPUT(&r, out);
    return out;
  }
  if (field == "Time") {
    char out[16] = {};
    FORMATTIMEFOROUTPUT(&r, out, 0);
    return out;
  }
  if (field == "Duration") {
    long s = r.Duration();
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
  }
  if (field == "DialingMethod") return r.DialMethod() < dialNames.size() ? dialNames[r.DialMethod()] : "";
  if (field == "Result") return std::to_string(r.Result());
  return "";
}

}  // namespace

bool PRTLOGDBF::Line(long row, std::vector<std::string>* cells) {
  size_t at = size_t(row - first_);
  if (row < first_ || at >= rows_.size()) return false;
  record_ = rows_[at];
  for (const auto& f : fields_)
    if (!f.empty()) cells->push_back(Cell(record_, f, dialNames_));
  return true;
}

void PRTLOGDBF::Printed(long) {
  record_.SetFlags(uint16_t(record_.Flags() | LOGFLAG_PRINTED));
  table_->UPDATERECORD(&record_);
}

// The command bar at the bottom of the terminal's frame: ten action buttons
// for the bank shown and the bank button, in the bar font.
#pragma once

#include "afxext.h"
#include "afxwin.h"
#include "../rc/cmdbarres.h"

#include <string>

class CTermCommandBar : public CDialogBar {
 public:
  // The bar's height whatever its template says: 3 above and below the
  // 22-pixel buttons, and the frame's sizing counts 32.
  static constexpr int kHeight = 32;
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  // Puts the font on every button; its characters are measured once each,
  // when a text first needs them.
  void UseFont(CFont* font);
  // The measured width of a text in the bar font.
  int TextWidth(const std::string& text) const;
  // The longest start of text whose measured width stays within width.
  std::string CutToWidth(const std::string& text, int width) const;

 private:
  // Measures the characters of text not measured yet in the bar font.
  void Measure(const std::string& text) const;
  HFONT font_ = nullptr;
  mutable int charWidths_[256] = {};  // -1: not measured yet
};

#include "kxcomm2.h"

CQMODEMMONITOR::CQMODEMMONITOR(HINSTANCE, HINSTANCE) {
  for (int& l : lights_) l = KXLIGHT_OFF;
}

CQMODEMMONITOR::~CQMODEMMONITOR() = default;

int CQMODEMMONITOR::SETLIGHTPOS(int kind, const short* positions, int count) {
  kind_ = kind;
  for (int i = 0; i < 20; ++i) positions_[i] = positions ? positions[i] : 0;
  shown_ = count < 0 ? 0 : (count > KXLIGHT_COUNT ? KXLIGHT_COUNT : count);
  return 1;
}

int CQMODEMMONITOR::CREATE(HWND parent, void*, int, int) {
  window_ = parent;
  return parent ? 1 : 0;
}

int CQMODEMMONITOR::GetLight(int light) const {
  if (light < 0 || light >= KXLIGHT_COUNT) return KXLIGHT_OFF;
  return lights_[light];
}

void CQMODEMMONITOR::SetLight(int light, int state) {
  if (light < 0 || light >= KXLIGHT_COUNT) return;
  if (state < KXLIGHT_ON || state > KXLIGHT_OFF) state = KXLIGHT_OFF;
  if (lights_[light] == state) return;
  lights_[light] = state;
  if (listener_) listener_(light, state);
}

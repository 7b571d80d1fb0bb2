#include "internal.h"

#include "kxdbf1.h"

namespace kxdbf1 {

// The windows layer's message delivery is not here yet: the notice is
// dropped until it is.
void NotifyRefresh(HWND window, int what) {
  (void)window;
  (void)what;
}

}  // namespace kxdbf1

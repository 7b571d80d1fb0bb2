// The host Users page lives on the grid controls.
#include "screens.h"

CSetupPage* CreateHostUsersPage() { return nullptr; }

// An X server with a window manager for the tests of this binary: started
// once before the first test (Xvfb on a free display, Openbox on it), the
// programs' platform switched to it, stopped at the end.  Without Xvfb or
// Openbox installed the tests skip.
#pragma once

#include <functional>
#include <string>

namespace xdesktop {

bool Running();
// The output of xprop for one window id (or the root with id 0).
std::string Prop(unsigned long id, const std::string& property);
// Waits (pumping messages) until fn() holds; false after a generous bound.
bool WaitFor(const std::function<bool()>& fn);

}  // namespace xdesktop

// Windows form: the web view there draws through the system's own graphics stack, which picks its device
// and its fallback itself; the page keeps its full effects.
#include "os/graphics.h"

namespace corvantis::os {

bool draws_in_software() { return false; }

}  // namespace corvantis::os

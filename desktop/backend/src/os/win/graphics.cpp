// Windows form: the web view there draws through the system's own graphics stack, which picks its device
// and its fallback itself; the page keeps its full effects.
#include "os/graphics.h"

namespace corvantis::os {

void ask_draws_in_software(std::function<void(bool)> answer) { answer(false); }

}  // namespace corvantis::os

#include "Base/CorvantisLog.h"

DEFINE_LOG_CATEGORY(LogCorvantis);

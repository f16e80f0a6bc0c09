// The kit analyzer.
#include "KitTestSupport.h"

#include "Tools/Kit/CorvantisKitAnalyzer.h"

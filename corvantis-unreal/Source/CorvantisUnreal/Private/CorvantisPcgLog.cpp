#include "CorvantisPcgLog.h"

#include "CorvantisCityDress.h"

void RemovePcgLogCapture()
{
	// The capture of generation-job log lines is added by city generation; nothing adds it yet.
	UnregisterCityDressTicker();
}

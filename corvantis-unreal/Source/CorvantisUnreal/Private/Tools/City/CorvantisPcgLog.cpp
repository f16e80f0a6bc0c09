#include "Tools/City/CorvantisPcgLog.h"

#include "Tools/City/CorvantisCityDress.h"

void RemovePcgLogCapture()
{
	// The capture of generation-job log lines is added by city generation; nothing adds it yet.
	UnregisterCityDressTicker();
}

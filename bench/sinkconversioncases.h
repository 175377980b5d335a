#pragma once
// The conversion section's second list: the sink's incoming formats laid as
// YUY2 rows, through ConvertPictureToYuy2.

#include <vector>

#include "conversionbench.h"

std::vector<ConversionCase> SinkConversionCases();

#pragma once

#include "dsp/DriveStages.h"

#include <array>

// One drive stage takes over another's settings and tracker states; the
// trackers keep reading the rate of their own module's context.
inline void copyDriveStage (SaturationStage& to, const SaturationStage& from) noexcept
{
    std::array<DspContext*, 2> contexts {};

    for (size_t i = 0; i < contexts.size(); ++i)
        contexts[i] = to.dcTrackers[i].context;

    to = from;

    for (size_t i = 0; i < contexts.size(); ++i)
        to.dcTrackers[i].context = contexts[i];
}

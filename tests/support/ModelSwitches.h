#pragma once

// "Analog", "Summing", "TLA" and "TLA Mode" as they select each emulation
// model, 1 to 10 ("TLA Mode" 0 where it is not examined).
inline constexpr float modelSwitches[10][4] = {
    { 0, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 1, 1 }, { 0, 1, 0, 0 }, { 0, 1, 1, 0 },
    { 1, 0, 0, 0 }, { 1, 0, 1, 0 }, { 1, 0, 1, 1 }, { 1, 1, 0, 0 }, { 1, 1, 1, 0 },
};

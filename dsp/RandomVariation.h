#pragma once

// A random amount in [0, x / 100): x times a whole number from 0 to 9999,
// divided by 10000 and by 100. Draws from the framework's shared system
// generator, so it may be called from any thread.
double randomVariation (double x);

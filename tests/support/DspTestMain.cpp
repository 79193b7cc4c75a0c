// Test entry point of the dsp/ layer's tests: no message loop (the layer
// runs without one), and the user's home and documents folders pointed at a
// temporary folder, so no test ever touches the real ones.
#include <gtest/gtest.h>
#include "support/TemporaryHome.h"

int main (int argc, char** argv)
{
    const TemporaryHome home;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

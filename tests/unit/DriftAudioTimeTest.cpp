// The processor's offline renders pace the emulation modules' drift by the
// processed audio; in real time the wall clock paces it.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"

TEST (DriftAudioTime, TheProcessorPacesTheModulesByTheAudioWhenRenderingOffline)
{
    for (const bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        PluginProcessor processor;
        enginetest::holdEmulationDrift (processor); // the wall clock stands still
        processor.setNonRealtime (offline);
        processor.prepareToPlay (48000.0, 480);

        auto block = enginetest::noiseBuffer (480, 3, 0.1f);
        int bandSteps = 0, bumpSteps = 0;
        auto lastBand = testView (processor).emulationModuleA().driftTimes[2];
        auto lastBump = testView (processor).emulationModuleC().bumpDriftTimeMs;

        for (int b = 0; b < 100; ++b) // one second in blocks of 10 ms
        {
            enginetest::processBlock (processor, block);
            bandSteps += testView (processor).emulationModuleA().driftTimes[2] != lastBand ? 1 : 0;
            bumpSteps += testView (processor).emulationModuleC().bumpDriftTimeMs != lastBump ? 1 : 0;
            lastBand = testView (processor).emulationModuleA().driftTimes[2];
            lastBump = testView (processor).emulationModuleC().bumpDriftTimeMs;
        }

        // About 30 ms periods, due at the next 10 ms block: every 30 or 40 ms.
        // (Module C's first drift comes on the first block.)
        if (offline)
        {
            EXPECT_GE (bandSteps, 24);
            EXPECT_LE (bandSteps, 34);
            EXPECT_GE (bumpSteps, 24);
            EXPECT_LE (bumpSteps, 35);
        }
        else
        {
            EXPECT_EQ (bandSteps, 0);
            EXPECT_LE (bumpSteps, 1);
        }
    }
}

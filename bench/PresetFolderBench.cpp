// A preset folder of 5,000 files: what a new instance and a refresh of the
// preset list cost once the files are up to date, the sort alone, and a
// global setting that rewrites every file. The folder lives in a temporary documents
// folder, never the user's.

#include <benchmark/benchmark.h>

#include "core/GlobalSettings.h"
#include "core/Identifiers.h"
#include "core/Platform.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProcessingChainTestView.h"
#include "core/PresetFiles.h"

namespace
{
constexpr int presetCount = 5000;

struct PresetFolder
{
    PresetFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("q718-bench-docs", {}, false))
    {
        root.createDirectory();
        platform::setSharedDocumentsFolderOverride (root);
        folder = root.getChildFile ("Varnel Kestrin/" + productName + "/Presets");
        folder.createDirectory();

        juce::MemoryBlock state;
        {
            PluginProcessor processor;
            processor.getStateInformation (state);
        }

        juce::Random random (presetCount);
        for (int i = 0; i < presetCount; ++i)
            folder.getChildFile ((random.nextBool() ? "Preset " : "preset ") + juce::String (random.nextInt (1000000)) + " " + juce::String (i) + presetExtension)
                .replaceWithData (state.getData(), state.getSize());

        // The first instance brings every file up to date, the second reads
        // each rewritten file once more; from then on the files are as an
        // instance of a running host finds them.
        for (int i = 0; i < 2; ++i)
            PluginProcessor warmUp;
    }

    ~PresetFolder()
    {
        platform::setSharedDocumentsFolderOverride ({});
        root.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    juce::File root, folder;
};

PresetFolder& presetFolder()
{
    static PresetFolder folder;
    return folder;
}

void NewInstance (benchmark::State& state)
{
    presetFolder();

    for (auto _ : state)
    {
        PluginProcessor processor;
        benchmark::DoNotOptimize (testView (processor).getPresetFiles().size());
    }
}

void ListRefresh (benchmark::State& state)
{
    const auto folder = presetFolder().folder;

    for (auto _ : state)
    {
        auto list = syncPresetNames (renumberPresetIndices (sortPresetFiles (moveDefaultPresetFirst (listPresetFiles (folder)))));
        benchmark::DoNotOptimize (list.size());
    }
}

void SortOnly (benchmark::State& state)
{
    const auto list = moveDefaultPresetFirst (listPresetFiles (presetFolder().folder));

    for (auto _ : state)
        benchmark::DoNotOptimize (sortPresetFiles (list).size());
}
// A global setting switched back and forth: each switch writes all 5,000
// files, each under the folder's lock.
void SettingEveryFile (benchmark::State& state)
{
    const auto list = listPresetFiles (presetFolder().folder);
    bool on = true;

    for (auto _ : state)
    {
        globalsettings::set (list, extraChildType, ids::fxSwitch, on, 1);
        on = ! on;
    }
}
} // namespace

BENCHMARK (NewInstance)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (ListRefresh)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (SortOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (SettingEveryFile)->Unit (benchmark::kMillisecond)->UseRealTime();

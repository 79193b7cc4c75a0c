// libFuzzer target for setStateInformation. Whatever the block holds, loading
// it must not crash, hang or read out of bounds (AddressSanitizer), must leave
// every parameter finite and inside its range, must save again so that
// another instance restores the same state (and so on, save after save), and
// must keep the audio finite.
//
//   ninja -C build-fuzz q718_state_fuzzer
//   build-fuzz/tests/fuzz/q718_state_fuzzer -max_len=8192 -timeout=10 new-corpus-dir tests/fuzz/corpus

#include "core/Platform.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProcessingChainTestView.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct Fixture
{
    Fixture()
    {
        // The processors write their default preset: keep it out of the
        // user's documents.
        documents = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("q718-fuzz-documents-" + juce::Uuid().toString(), {}, false);
        documents.createDirectory();
        platform::setSharedDocumentsFolderOverride (documents);

        processor = std::make_unique<PluginProcessor>();
        restored = std::make_unique<PluginProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, blockSize);
        processor->prepareToPlay (48000.0, blockSize);
    }

    ~Fixture()
    {
        restored.reset();
        processor.reset();
        platform::setSharedDocumentsFolderOverride ({});
        documents.deleteRecursively();
    }

    static constexpr int blockSize = 64;
    juce::ScopedJuceInitialiser_GUI framework;
    juce::File documents;
    std::unique_ptr<PluginProcessor> processor, restored;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& f = fixture();
    auto& processor = *f.processor;

    processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));

    for (const auto& id : testView (processor).getParameterIds())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getValueTreeState().getParameter (id));
        const auto value = processor.getValueTreeState().getRawParameterValue (id)->load();
        const auto& range = parameter->getNormalisableRange();
        check (std::isfinite (value) && value >= range.start && value <= range.end);
    }

    // What loaded saves to a block that loads to the same state again, in
    // the other instance and back, however often it goes round.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    for (auto* next : { f.restored.get(), &processor, f.restored.get() })
    {
        next->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        next->getStateInformation (again);
        check (again == saved);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Fixture::blockSize; ++i)
            f.buffer.setSample (ch, i, 0.5f * std::sin (0.13f * (float) i));

    processor.processBlock (f.buffer, f.midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Fixture::blockSize; ++i)
            check (std::isfinite (f.buffer.getSample (ch, i)));

    return 0;
}

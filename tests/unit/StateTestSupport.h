#pragma once

// Helpers shared by the state, preset-file and state fuzz tests.

#include "core/Identifiers.h"
#include "core/Platform.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include <sys/stat.h>
#include <time.h>

namespace statetest
{
// Points the shared documents folder at a fresh temporary folder for the
// life of the object, so every processor built meanwhile finds its own
// preset folder there.
// Each test process runs in parallel with others: a name of its own keeps
// two processes from sharing (and deleting) one folder.
struct ScopedDocumentsFolder
{
    ScopedDocumentsFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("q718-docs-" + juce::Uuid().toString(), {}, false))
    {
        root.createDirectory();
        platform::setSharedDocumentsFolderOverride (root);
    }

    ~ScopedDocumentsFolder()
    {
        platform::setSharedDocumentsFolderOverride ({});
        root.deleteRecursively();
    }

    juce::File presetFolder() const { return root.getChildFile ("Varnel Kestrin/Q718 HVX Tandrel/Presets"); }

    juce::File root;
};

// A documents "folder" that is a plain file: no preset folder can be made
// under it, so a processor built meanwhile keeps its fresh state (no start-up
// preset, no extra properties, empty A/B slots).
struct ScopedUnwritableDocumentsFolder
{
    ScopedUnwritableDocumentsFolder()
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("q718-not-a-folder-" + juce::Uuid().toString(), {}, false))
    {
        file.replaceWithText ("not a folder");
        platform::setSharedDocumentsFolderOverride (file);
    }

    ~ScopedUnwritableDocumentsFolder()
    {
        platform::setSharedDocumentsFolderOverride ({});
        file.deleteFile();
    }

    juce::File file;
};

inline std::unique_ptr<PluginProcessor> makeFreshProcessor()
{
    ScopedUnwritableDocumentsFolder noPresets;
    return std::make_unique<PluginProcessor>();
}

inline juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline juce::MemoryBlock blockFromText (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    jassert (xml != nullptr);
    return blockFromXml (*xml);
}

// A block whose header announces the text's exact length, with any text.
inline juce::MemoryBlock rawBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void setState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline float valueOf (PluginProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

inline float defaultOf (PluginProcessor& processor, const juce::String& id)
{
    auto* p = processor.getValueTreeState().getParameter (id);
    return p->convertFrom0to1 (p->getDefaultValue());
}

// Moves a parameter, as a host would, to the value with the given position
// (0..1) in its range.
inline void setNormalised (PluginProcessor& processor, const juce::String& id, float normalised)
{
    processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (normalised);
}

// A value of every parameter that differs from its default.
inline void moveEveryParameterAwayFromDefault (PluginProcessor& processor)
{
    for (const auto& id : testView (processor).getParameterIds())
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        setNormalised (processor, id, p->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
    }
}

// Runs a sine at -6 dBFS through the processor and tells whether every output
// sample is finite.
inline bool processesFiniteAudio (PluginProcessor& processor, int blockSize = 256, double seconds = 1.0)
{
    constexpr double rate = 48000.0;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int n = 0;

    for (int done = 0; done < (int) (rate * seconds); done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i, ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * n / rate));

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
    }

    return true;
}

// What tells whether a file was written at all: a replacement brings a new
// inode, a write in place new times.
struct FileStatus
{
    ino_t inode = 0;
    mode_t mode = 0;
    juce::int64 modifiedNs = 0, changedNs = 0;
    juce::MemoryBlock bytes;

    bool operator== (const FileStatus& other) const
    {
        return inode == other.inode && mode == other.mode && modifiedNs == other.modifiedNs
               && changedNs == other.changedNs && bytes == other.bytes;
    }
};

inline FileStatus statusOf (const juce::File& file)
{
    struct stat info {};
    FileStatus status;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        const auto ns = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; };
        status = { info.st_ino, (mode_t) (info.st_mode & 07777), ns (info.st_mtim), ns (info.st_ctim), {} };
    }
    file.loadFileAsData (status.bytes);
    return status;
}

inline const juce::StringArray& extraKeys()
{
    static const juce::StringArray keys { ids::version, ids::presetIndex, ids::redDotState, ids::width, ids::height,
                                          ids::theme, ids::globalTheme, ids::meterLPos, ids::meterRPos, ids::presetName };
    return keys;
}
} // namespace statetest

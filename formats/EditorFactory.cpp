// Where the plug-in joins its processor to its editor: the core library knows
// no editor code, so the processor's editor factory is compiled into each
// binary that links both (the plug-in module and the tests).
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor (*this); }

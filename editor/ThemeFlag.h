#pragma once

#include <juce_core/juce_core.h>

// 1 while the new theme is shown, 0 for the old one. Written by the editor
// when it loads the theme's pictures and by the panel's theme button; read by
// the panel's overlay. Message thread only.
inline juce::int32 themeIsNew = 1;

#pragma once

// The styles of the image skins: which picture strip a skin draws and how it
// lays out and answers clicks. The numbers are the ones the skins have always
// carried; a style without a picture draws nothing and keeps its control
// clickable (the click zones over printed switch positions).

namespace LAFs
{
// Two-state image buttons (ButtonLAF).
enum ButtonStyle : int
{
    unpictured = 0,
    closeIcon = 1,
    ratioPush = 2,          // accepts clicks inside its centre box only
    centreBoxZone = 3,      // no picture, clicks inside its centre box only
    inPush = 4,
    sidechainPush = 5,
    bypassIcon = 6,
    phaseIcon = 7,
    deltaIcon = 8,
    oversamplingIcon = 9,
    modulationIcon = 15,
    widenerIcon = 16,
    themeIcon = 18,
    stateSwitch = 19,       // the A/B switch
    stateCopy = 20,         // four cells, two for each copy direction
    menuIcon = 21,
    saveIcon = 25,
    saveAsIcon = 26,
    previousArrow = 27,
    nextArrow = 28,
    sizeCorner = 29,        // ignores clicks in its upper-left triangle
    highCut800Hz = 30,
    highCut3kHz = 31,
    highCut8kHz = 32,
    highCut15kHz = 33,
    lowCut20Hz = 34,
    lowCut50Hz = 35,
    lowCut80Hz = 36,
    lowCut120Hz = 37,
    bellIcon = 38,
    lowShelfIcon = 39,
    highShelfIcon = 40,
    faderLink = 41,
    dogOneIcon = 42,
    dogTwoIcon = 43,
    ampOnIcon = 44,
    ampOffIcon = 45,
    twoChannelIcon = 46,
    eightChannelIcon = 47,
    meterTap = 48,
    punchIcon = 49,
    meterMode = 50,
    smoothingIcon = 51
};

// Image sliders (SliderLAF).
enum SliderStyle : int
{
    plainSlider = 0,        // the framework's slider with a text box below
    labelBelow = 3,         // no picture; value label under the slider
    labelLeft = 6,          // no picture; value label on the left
    oversamplingType = 7,
    labelRight = 8,         // no picture; value label on the right
    toggleLever = 9,
    colourKnob = 10,
    compressorKnob = 11,
    fader = 12,
    lowPassSelector = 13,   // four cells, high-cut frequencies
    highPassSelector = 14,  // four cells, low-cut frequencies
    ratioLamps = 15,        // two lamps, one above the other
    inputKnob = 16,
    driveKnob = 17,         // the bias knob
    eqFrequencyKnob = 18,
    eqGainKnob = 19,
    summingLever = 20,
    analogKnob = 21,
    lineAmpKnob = 22,
    ampModeIcon = 23,
    lowBandLever = 24,
    highBandLever = 25,
    eqMultiplierLever = 26,
    eqCompPosition = 28,
    trimScrew = 29,
    punchKnob = 30
};

// How a slider's value maps to its picture and to clicks.
enum SliderMode : int
{
    positionFrames = 0, // the frame of the slider's position
    cellSwitch = 1,     // the filter selectors and the ratio lamps
    steppedSwitch = 2   // the frame of the value; clicks step through the values
};
} // namespace LAFs

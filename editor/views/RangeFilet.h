#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The two-thumb control of the widened frequency range. Positions are the
// parameters' normalised values, so the control is linear in log frequency.
// A press grabs the nearer thumb and holds one change gesture until release;
// the thumbs stay at least 0.1 apart. Its drawing follows the parameters
// through its own 30 Hz timer.
class RangeFilet : public juce::Component,
                   private juce::Timer
{
public:
    RangeFilet (juce::RangedAudioParameter& low, juce::RangedAudioParameter& high);
    // A drag still running when the control goes away ends its gesture.
    ~RangeFilet() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Colour accentColour { 0xff2fa8e0 };

private:
    void timerCallback() override;
    float positionOf (const juce::MouseEvent&) const;
    void endDrag();

    juce::RangedAudioParameter* lowParameter;
    juce::RangedAudioParameter* highParameter;
    juce::RangedAudioParameter* draggedParameter = nullptr;
    float lastLow = -1.0f, lastHigh = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeFilet)
};

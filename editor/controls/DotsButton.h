#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round settings button with three dots.
class DotsButton : public juce::Button
{
public:
    DotsButton();

    void paintButton (juce::Graphics&, bool hovered, bool pressed) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DotsButton)
};

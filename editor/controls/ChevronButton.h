#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The previous / next preset arrow.
class ChevronButton : public juce::Button
{
public:
    explicit ChevronButton (int pointing); // 0 = previous (points left), 1 = next (points right)

    void paintButton (juce::Graphics&, bool hovered, bool pressed) override;

    const int direction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChevronButton)
};

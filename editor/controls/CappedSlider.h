#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zel
{
// A slider whose user-set value never exceeds what capProvider returns (the
// width sliders: 150 degrees in phase, 170 otherwise). Values arriving from
// the parameter are shown as they are. Before painting it publishes the cap
// position as the "cap" property, which the look-and-feel dims beyond.
class CappedSlider : public juce::Slider
{
public:
    CappedSlider() = default;

    void paint (juce::Graphics&) override;
    double snapValue (double attemptedValue, DragMode) override;

    std::function<double()> capProvider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CappedSlider)
};
} // namespace zel

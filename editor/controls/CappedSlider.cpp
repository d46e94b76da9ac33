/*
 * Keeps user-set values at or below capProvider's limit, and before each paint stores where that
 * limit falls along the track.
 */
#include "editor/controls/CappedSlider.h"

namespace zel
{
void CappedSlider::paint (juce::Graphics& g)
{
    if (capProvider)
        getProperties().set ("cap", valueToProportionOfLength (juce::jmin (getMaximum(), capProvider())));

    Slider::paint (g);
}

double CappedSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    const double value = Slider::snapValue (attemptedValue, dragMode);
    return capProvider ? juce::jmin (capProvider(), value) : value;
}
} // namespace zel

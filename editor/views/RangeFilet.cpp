/*
 * Shows two normalised range parameters as thumbs on a horizontal track with a one-pixel inset at
 * each end, and edits them with the mouse. mouseDown picks a thumb and opens its change gesture,
 * mouseDrag writes the clamped value, and mouseUp or the destructor closes the gesture through
 * endDrag. Between drags the timer polls both values and repaints when either has moved.
 */
#include "editor/views/RangeFilet.h"

#include "editor/controls/Palette.h"

#include <cmath>

namespace
{
constexpr float minimumGap = 0.1f; // normalised; a frequency ratio of about 2
}

RangeFilet::RangeFilet (juce::RangedAudioParameter& low, juce::RangedAudioParameter& high)
    : lowParameter (&low), highParameter (&high)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startTimerHz (30);
}

RangeFilet::~RangeFilet()
{
    endDrag();
}

float RangeFilet::positionOf (const juce::MouseEvent& e) const
{
    // Maps x = 1 to 0 and x = width - 1 to 1, matching the inset paint uses; jmax stops a width
    // under 3 from giving a zero or negative divisor. For example, width 202 and x 101 give 100 /
    // 200 = 0.5.
    const float t = static_cast<float> (e.x - 1) / static_cast<float> (juce::jmax (getWidth() - 2, 1));
    return t < 0.0f ? 0.0f : juce::jmin (1.0f, t);
}

void RangeFilet::mouseDown (const juce::MouseEvent& e)
{
    const float p = positionOf (e);
    const float lo = lowParameter->getValue();
    const float hi = highParameter->getValue();
    const float toLow = std::abs (p - lo);
    const float toHigh = std::abs (p - hi);

    // The nearer thumb wins. On a tie, including both thumbs at one spot, a press left of the low
    // thumb takes the low one and any other press takes the high one.
    if (toHigh > toLow)
        draggedParameter = lowParameter;
    else if (juce::exactlyEqual (toHigh, toLow))
        draggedParameter = p < lo ? lowParameter : highParameter;
    else
        draggedParameter = highParameter;

    draggedParameter->beginChangeGesture();
    // Applies the press position at once, so a click without a drag still moves the thumb.
    mouseDrag (e);
}

void RangeFilet::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedParameter == nullptr)
        return;

    const float p = positionOf (e);
    // Each thumb is held at least minimumGap from the other's current value, then clamped to 0..1.
    // For example, with the high thumb at 0.5 the low one can reach at most 0.4.
    const float v = draggedParameter == lowParameter ? juce::jmin (highParameter->getValue() - minimumGap, p)
                                                     : juce::jmax (lowParameter->getValue() + minimumGap, p);
    draggedParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, v));
    repaint();
}

void RangeFilet::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void RangeFilet::endDrag()
{
    if (draggedParameter != nullptr)
        draggedParameter->endChangeGesture();

    draggedParameter = nullptr;
}

void RangeFilet::mouseDoubleClick (const juce::MouseEvent&)
{
    // Each parameter gets its own one-step gesture. The defaults are not checked against
    // minimumGap.
    for (auto* parameter : { lowParameter, highParameter })
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();
    }

    repaint();
}

void RangeFilet::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const float length = w - 2.0f;
    const float cy = static_cast<float> (getHeight()) / 2.0f;
    const float xl = 1.0f + lowParameter->getValue() * length;
    const float xh = 1.0f + highParameter->getValue() * length;

    g.setColour (zel::palette::track);
    g.fillRoundedRectangle (1.0f, cy - 1.0f, length, 2.0f, 1.0f);

    g.setColour (accentColour);
    g.fillRoundedRectangle (juce::jmin (xl, xh), cy - 2.0f, std::abs (xh - xl), 4.0f, 1.0f);

    g.setColour (zel::defaultTheme.text);
    for (const float q : { xl, xh })
    {
        // Each thumb is 2 px wide and centred on its position, but it is kept between x = 1 and x
        // = w - 1 so it is not clipped at either end.
        const float left = q - 1.0f < 1.0f ? 1.0f : juce::jmin (w - 3.0f, q - 1.0f);
        g.fillRoundedRectangle (left, cy - 7.0f, 2.0f, 14.0f, 1.0f);
    }
}

void RangeFilet::timerCallback()
{
    const float lo = lowParameter->getValue();
    const float hi = highParameter->getValue();
    // lastLow and lastHigh start at -1, outside 0..1, so the first tick always repaints.
    if (! juce::exactlyEqual (lo, lastLow) || ! juce::exactlyEqual (hi, lastHigh))
    {
        lastLow = lo;
        lastHigh = hi;
        repaint();
    }
}

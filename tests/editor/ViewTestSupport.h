#pragma once

// Helpers for the frequency-view tests: mouse events with a press position and
// modifiers, a repaint counter, the split layout set as a host would, and the
// view's geometry.
#include "EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace viewtest
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// A mouse event on c at position, for a press that happened at pressedAt.
inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                                 juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    return editortest::mouseEventAt (c, position, pressedAt, mods, clicks);
}

// Press at from, drag to each point in turn, release at the last one.
inline void drag (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> through,
                  juce::ModifierKeys mods = leftButton)
{
    c.mouseDown (eventAt (c, from, from, mods));
    auto last = from;
    for (const auto& p : through)
    {
        c.mouseDrag (eventAt (c, p, from, mods));
        last = p;
    }
    c.mouseUp (eventAt (c, last, from, mods));
}

// Counts the repaints a visible component asks for.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return count (); }
    bool invalidate (const juce::Rectangle<int>&) override { return count (); }
    void releaseResources() override {}

    bool count()
    {
        ++repaints;
        return false;
    }

    int repaints = 0;
};

// Attaches a counter to the view (which owns it) and makes the view visible.
inline RepaintCounter& countRepaints (juce::Component& c)
{
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage (counter);
    c.setVisible (true);
    counter->repaints = 0;
    return *counter;
}

// Plot geometry of a view of the given size.
struct Plot
{
    explicit Plot (const juce::Component& c)
        : width (static_cast<float> (c.getWidth()) - 48.0f),
          yc (static_cast<float> (c.getHeight()) / 2.0f + 6.0f),
          half (static_cast<float> (c.getHeight()) / 2.0f - 34.0f)
    {
    }

    float x (double hz) const { return 34.0f + width * static_cast<float> (std::log (hz / 20.0) / std::log (1000.0)); }

    float width, yc, half;
};

// Switches the crossovers as a host would: exactly the given frequencies on,
// in slots 1, 2, ..., every other slot off; split mode as asked.
inline void setCrossovers (ZelTovinAudioProcessor& p, const std::vector<float>& hz, bool split = true)
{
    editortest::hostSets (p, "split", split ? 1.0f : 0.0f);
    int n = 1;
    for (const float f : hz)
    {
        editortest::hostSets (p, params::xoverId (n), f);
        editortest::hostSets (p, params::xoverOnId (n), 1.0f);
        ++n;
    }
    for (; n <= params::numCrossovers; ++n)
        editortest::hostSets (p, params::xoverOnId (n), 0.0f);
}

inline std::vector<float> activeCrossovers (const ZelTovinAudioProcessor& p)
{
    float hz[params::numCrossovers];
    int slots[params::numCrossovers];
    const int n = p.getActiveCrossovers (hz, slots);
    return { hz, hz + n };
}
} // namespace viewtest

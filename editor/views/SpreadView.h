#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The frequency view: width curve, crossovers and sections, edited with the
// mouse. It holds no parameter: the editor pushes state into it and wires its
// hooks to the editing operations. Hooks that are not set are skipped.
class SpreadView : public juce::Component
{
public:
    SpreadView();

    juce::Colour accentColour { 0xff2fa8e0 };

    std::function<void (int crossover)> onCrossoverDragStart;
    std::function<void (int crossover)> onCrossoverDragEnd;
    std::function<void (int crossover)> onRemoveCrossover;
    std::function<void (int crossover, float hz)> onCrossoverMoved;
    std::function<void (float hz)> onAddCrossover;
    std::function<void (int section)> onSectionSelected;
    std::function<void (int section)> onSectionMenu;
    std::function<void (int section)> onDeleteSection;
    std::function<void (int section)> onWidthDragStart; // section -1: the global width
    std::function<void (int section)> onWidthDragEnd;
    std::function<void (int section, float deltaDegrees)> onWidthDrag; // delta counts from the drag's start

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpreadView)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The overlay listing the editor's mouse and keyboard shortcuts; the editor
// creates it on demand over its whole area.
class ShortcutsPanel : public juce::Component
{
public:
    ShortcutsPanel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutsPanel)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zel
{
// A toggle that calls onUserClick after a click by the user changed its state:
// a mouse click, or Return on the focused switch (which the button base turns
// into a posted click). Changes from the parameter (host automation, presets)
// do not call it.
class UserToggle : public juce::ToggleButton
{
public:
    explicit UserToggle (const juce::String& buttonText);

    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onUserClick;

protected:
    void handleCommandMessage (int commandId) override;

private:
    template <typename Click>
    void notifyIfToggled (Click&& click);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserToggle)
};
} // namespace zel

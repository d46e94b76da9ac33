#include "editor/controls/UserToggle.h"

namespace zel
{
UserToggle::UserToggle (const juce::String& buttonText) : ToggleButton (buttonText) {}

template <typename Click>
void UserToggle::notifyIfToggled (Click&& click)
{
    const bool before = getToggleState();
    click();
    if (getToggleState() != before && onUserClick)
        onUserClick();
}

void UserToggle::mouseUp (const juce::MouseEvent& e)
{
    notifyIfToggled ([&] { ToggleButton::mouseUp (e); });
}

// The button base delivers keyboard and accessibility presses as a posted
// command message; the only command a button posts is its click.
void UserToggle::handleCommandMessage (int commandId)
{
    notifyIfToggled ([&] { ToggleButton::handleCommandMessage (commandId); });
}
} // namespace zel

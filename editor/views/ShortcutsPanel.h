#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The overlay listing the editor's mouse and keyboard shortcuts on a centred
// glass card. The editor creates it on demand over its whole area; the close
// box, a click outside the card and Escape ask the owner to close it.
class ShortcutsPanel : public juce::Component
{
public:
    ShortcutsPanel();
    ~ShortcutsPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The card: 400 wide, 26 per row plus 60, centred in the local bounds.
    juce::Rectangle<float> cardBounds() const;

    // The rows shown, as (key text, what it does).
    static std::vector<std::pair<juce::String, juce::String>> rows();

    std::function<void()> onClose; // asks the owner to close the panel, later
    juce::Image backdrop;           // blurred snapshot of the editor taken at opening

private:
    void requestClose();

    // Takes the keyboard focus when the panel comes on screen, also when its
    // window is shown only after the panel opened (Escape must reach it).
    class FocusWhenShown;
    std::unique_ptr<FocusWhenShown> focusWhenShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutsPanel)
};

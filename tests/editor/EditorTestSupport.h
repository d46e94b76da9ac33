#pragma once

// Helpers shared by the editor tests: an editor with its processor, mouse
// events for a component, message pumping and gesture counting.
#include "editor/Editor.h"
#include "engine/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace juce::detail
{
// The framework's own one-message dispatch, used by its dispatch loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
// Delivers every message posted so far (a posted marker ends the loop).
inline void pumpMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    while (! reached)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

// Return on a focused component, delivered as the window would; a button
// turns it into a posted click, so the messages are pumped afterwards.
inline bool pressReturn (juce::Component& c)
{
    const bool used = c.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    return used;
}

inline juce::RangedAudioParameter& parameter (ZelTovinAudioProcessor& p, const juce::String& id)
{
    return *p.apvts.getParameter (id);
}

inline float plainValue (ZelTovinAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Sets a parameter the way a host does (no gesture, not through the editor).
inline void hostSets (ZelTovinAudioProcessor& p, const juce::String& id, float plain)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
}

// Counts change gestures and value changes per parameter identifier.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (ZelTovinAudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    struct Counts
    {
        int begins = 0, ends = 0, changes = 0;
    };

    Counts operator[] (const juce::String& id) const
    {
        const auto it = counts.find (id);
        return it == counts.end() ? Counts {} : it->second;
    }

    // Identifiers in the order their gestures began, and those still open.
    std::vector<juce::String> begun;
    std::vector<juce::String> open;

    int totalBegins() const
    {
        int total = 0;
        for (const auto& entry : counts)
            total += entry.second.begins;
        return total;
    }

private:
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }

    void parameterValueChanged (int index, float) override { ++counts[idOf (index)].changes; }
    void parameterGestureChanged (int index, bool starting) override
    {
        const auto id = idOf (index);
        auto& c = counts[id];
        ++(starting ? c.begins : c.ends);
        if (starting)
        {
            begun.push_back (id);
            open.push_back (id);
            return;
        }

        const auto it = std::find (open.begin(), open.end(), id);
        ASSERT_NE (it, open.end()) << "gesture ended on " << id << " without beginning";
        open.erase (it);
    }

    ZelTovinAudioProcessor& processor;
    std::map<juce::String, Counts> counts;
};

// Mouse events made for one component, in its own coordinates, from the
// main mouse source, for a press that happened at pressedAt.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                                      juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             now,
             pressedAt,
             now,
             clicks,
             position.getDistanceFrom (pressedAt) > 0.0f };
}

// A left-button event pressed where it is.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    return mouseEventAt (c, position, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks);
}

// A press and release at the component's centre, as the window would deliver them.
inline void clickWithMouse (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseEventAt (c, centre));
    c.mouseUp (mouseEventAt (c, centre));
    pumpMessages();
}

// Presses at `from`, drags through to `to` and releases there (positions as
// fractions of the component's width, at its vertical centre).
inline void dragAcross (juce::Component& c, float from, float to)
{
    const auto at = [&c] (float fraction)
    { return juce::Point<float> (fraction * static_cast<float> (c.getWidth()), static_cast<float> (c.getHeight()) / 2.0f); };
    c.mouseDown (mouseEventAt (c, at (from)));
    c.mouseDrag (mouseEventAt (c, at ((from + to) / 2.0f)));
    c.mouseDrag (mouseEventAt (c, at (to)));
    c.mouseUp (mouseEventAt (c, at (to)));
}

// Xvfb without a window manager starts without the window-manager atoms
// ("WM_PROTOCOLS", "_NET_WM_STATE", ...). The framework looks them up once,
// when it first connects to the display, and uses some unchecked on every
// window it creates, which then fails with BadAtom and ends the process. Interning the atoms before that, from a
// connection kept open for the whole run (so the server does not reset),
// lets tests put windows on the desktop. Runs before main(), see
// desktopWindowsPrepared.
inline bool prepareDesktopWindows()
{
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto* display = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display == nullptr || internAtom == nullptr)
        return false;

    // Test processes share one server: a window of another process can be
    // gone by the time a request names it. Ignore such errors, as the
    // framework's own handler does in a standalone app, instead of exiting.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
                              "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
                              "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
        internAtom (display, name, 0);
    return true;
}

inline const bool desktopWindowsPrepared = prepareDesktopWindows();

// Points HOME at a fresh empty folder for its lifetime (user presets live
// under it), then puts HOME back and removes the folder.
class FreshHome
{
public:
    FreshHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Named for this process: test processes running side by side never share it.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("tovin-home-" + juce::String ((int) getpid()), {}, false);

    JUCE_DECLARE_NON_COPYABLE (FreshHome)
};

// Names parameterised cases after their `label` field.
struct ByLabel
{
    template <typename Case>
    std::string operator() (const testing::TestParamInfo<Case>& c) const
    {
        return c.param.label;
    }
};

// A processor with its editor; the editor is deleted first.
struct EditorUnderTest
{
    ZelTovinAudioProcessor processor;
    std::unique_ptr<ZelTovinAudioProcessorEditor> editor = std::make_unique<ZelTovinAudioProcessorEditor> (processor);
};
} // namespace editortest

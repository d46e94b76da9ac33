// The window's section and crossover editing, and what its timer pushes into
// the frequency view. The operations change only parameters, the processor's
// listen index and the window's selection; the views follow on the next tick.
#include "editor/Editor.h"

#include "engine/Processor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxCrossovers = ZelTovinAudioProcessor::maxActiveCrossovers;
constexpr int maxSections = params::numSections;
constexpr float lowestCrossover = 40.0f;
constexpr float highestCrossover = 16000.0f;

// Neighbouring crossovers stay at least a third of an octave apart.
const float spacing = static_cast<float> (std::pow (2.0, 1.0 / 3.0));

// The active crossovers as the processor lists them.
struct Crossovers
{
    // The count must stay declared after hz and slots: members initialise in declaration order, so
    // getActiveCrossovers fills arrays whose {} initialisers have already run, and moving count
    // above them would zero the lists it just wrote.
    explicit Crossovers (const ZelTovinAudioProcessor& p) : count (p.getActiveCrossovers (hz, slots)) {}

    // Edges of section s as the editing rules see them.
    double lowerEdge (int s) const { return s == 0 ? lowestCrossover : hz[s - 1]; }
    // Sections run from 0 to count. With crossovers at 200 and 2000 Hz, section 0 spans 40 to 200,
    // section 1 spans 200 to 2000, and section 2 spans 2000 to 16000.
    double upperEdge (int s) const { return s == count ? highestCrossover : hz[s]; }
    // Natural log of the edge ratio. For 200 to 2000 Hz this is ln 10, about 2.30.
    double span (int s) const { return std::log (upperEdge (s) / lowerEdge (s)); }

    float hz[maxCrossovers] {};
    // Ascending by frequency, like hz.
    int slots[maxCrossovers] {}; // parameter index (0-based) of each position
    // The number of active crossovers; there is always one section more than this.
    int count;
};

float degreesToRadians (float degrees) { return static_cast<float> (degrees * juce::MathConstants<double>::pi / 180.0); }
} // namespace

// The active list is read again on each call, so k is resolved against the current order. Slots
// are 0-based, while parameter ids count from 1.
juce::RangedAudioParameter* ZelTovinAudioProcessorEditor::getCrossoverParameter (int k) const
{
    const Crossovers active (processorRef);
    if (k < 0 || k >= active.count)
        return nullptr;
    return processorRef.apvts.getParameter (params::xoverId (active.slots[k] + 1));
}

// The on, width and mono records of section from are copied to section to, each through
// setParameterValue. That makes each one its own gesture, and a value that is already equal sends
// nothing.
void ZelTovinAudioProcessorEditor::copySectionParameters (int from, int to)
{
    for (auto* id : { params::sectionOnId, params::sectionWidthId, params::sectionMonoId })
        if (auto* source = processorRef.apvts.getRawParameterValue (id (from + 1)))
            setParameterValue (id (to + 1), source->load());
}

void ZelTovinAudioProcessorEditor::addCrossoverAt (float hz)
{
    const Crossovers active (processorRef);
    const int n = active.count;
    if (n >= maxCrossovers || std::isnan (hz))
        return;

    // A request at 10 Hz becomes 40 Hz, and one at 20 kHz becomes 16 kHz.
    const float f = juce::jlimit (lowestCrossover, highestCrossover, hz);
    // c becomes the first position at or above f, so the new crossover splits section c. With
    // crossovers at 200 and 2000 Hz and f = 700, c = 1.
    int c = 0;
    while (c < n && active.hz[c] < f)
        ++c;

    // The request is dropped when it is closer than a third of an octave to either neighbour. 700
    // Hz passes, since 200 × 1.26 = 252 and 2000 / 1.26 = 1587; 230 Hz is refused.
    if ((c > 0 && f < spacing * active.hz[c - 1]) || (c < n && f > active.hz[c] / spacing))
        return;

    // The lowest slot that no active crossover uses. With slots {0, 2} this gives 1.
    int slot = 0;
    while (std::find (active.slots, active.slots + n, slot) != active.slots + n)
        ++slot;

    // Section indices shift after this, so a listened section would point at the wrong band.
    processorRef.listenIndex.exchange (-1);

    // Downwards, so nothing is overwritten before it is copied: the split
    // section keeps its settings on both sides.
    for (int j = n; j >= c; --j)
        copySectionParameters (j, j + 1);

    // The frequency is written before the switch, so the crossover is at f when it turns on.
    setParameterValue (params::xoverId (slot + 1), f);
    setParameterValue (params::xoverOnId (slot + 1), 1.0f);

    // Crossover 1 stands in while no switch is on: make it a real one.
    for (int i = 0; i < n; ++i)
        setParameterValue (params::xoverOnId (active.slots[i] + 1), 1.0f);
}

void ZelTovinAudioProcessorEditor::addSection()
{
    const Crossovers active (processorRef);
    const int n = active.count;
    if (n >= maxCrossovers)
        return;

    // The selected section when it spans at least ln ratio 2/3, else the widest.
    constexpr double minimumSpan = 2.0 / 3.0;
    // The global selection (-1) falls back to section 0; larger indices are held to the top
    // section n.
    int candidate = selectedSection < 0 ? 0 : juce::jmin (selectedSection, n);
    // A span of 2/3 is a ratio of about 1.95. Its geometric middle then lies about 1.40 from each
    // edge, which is beyond the third-octave spacing of 1.26.
    if (active.span (candidate) < minimumSpan)
        for (int i = 0; i <= n; ++i)
            if (active.span (i) > active.span (candidate))
                candidate = i;

    // No section is wide enough, so nothing is added.
    if (active.span (candidate) < minimumSpan)
        return;

    // The geometric middle: 200 to 2000 Hz gives sqrt (400000), about 632 Hz.
    addCrossoverAt (static_cast<float> (std::sqrt (active.lowerEdge (candidate) * active.upperEdge (candidate))));
    // This selects the upper half that the new crossover created.
    selectedSection = candidate + 1;
}

void ZelTovinAudioProcessorEditor::removeCrossover (int k)
{
    const Crossovers active (processorRef);
    const int n = active.count;
    // At least one crossover is always kept, and out-of-range positions are ignored.
    if (n <= 1 || k < 0 || k >= n)
        return;

    processorRef.listenIndex.exchange (-1);
    // Once switched off, the crossover drops out of the active list, so those above it move down
    // one position on the next read.
    setParameterValue (params::xoverOnId (active.slots[k] + 1), 0.0f);

    // The merged section keeps its own record; those above move down.
    for (int j = k + 1; j < n; ++j)
        copySectionParameters (j + 1, j);
}

void ZelTovinAudioProcessorEditor::deleteSection (int s)
{
    const int n = Crossovers (processorRef).count;
    // Valid sections run from 0 to n.
    if (n <= 1 || s < 0 || s > n)
        return;

    if (s == 0)
    {
        // Section 1's settings survive in the merged lowest section.
        copySectionParameters (1, 0);
        removeCrossover (0);
        return;
    }

    // Removing the crossover below s merges s into s - 1, which keeps its own record. The
    // selection then follows to the merged section.
    removeCrossover (s - 1);
    selectedSection = s - 1;
}

void ZelTovinAudioProcessorEditor::moveCrossover (int k, float hz)
{
    const Crossovers active (processorRef);
    const int n = active.count;

    // During a drag, the crossover that the drag began on, wherever it stands now.
    int position = k;
    // The search matches by parameter identity. If the dragged crossover is no longer active,
    // position stays -1 and the move is ignored.
    if (draggedCrossoverParameter != nullptr)
    {
        position = -1;
        for (int i = 0; i < n; ++i)
            if (processorRef.apvts.getParameter (params::xoverId (active.slots[i] + 1)) == draggedCrossoverParameter)
                position = i;
    }
    if (position < 0 || position >= n || std::isnan (hz))
        return;

    // Never past a neighbour, so the order and the position stay the same.
    const float lo = position == 0 ? lowestCrossover : spacing * active.hz[position - 1];
    const float hi = position == n - 1 ? highestCrossover : active.hz[position + 1] / spacing;
    // This happens when the neighbours are less than two thirds of an octave apart; then there is
    // no room to move.
    if (lo > hi)
        return;

    auto* parameter = processorRef.apvts.getParameter (params::xoverId (active.slots[position] + 1));
    const float v = parameter->convertTo0to1 (hz < lo ? lo : juce::jmin (hi, hz));
    // No gesture is opened here; during a drag, beginCrossoverDrag holds it.
    if (! juce::exactlyEqual (v, parameter->getValue()))
        parameter->setValueNotifyingHost (v);
}

void ZelTovinAudioProcessorEditor::beginCrossoverDrag (int k)
{
    // An unfinished drag is ended first, so each beginChangeGesture is matched by one end.
    if (draggedCrossoverParameter != nullptr)
        endCrossoverDrag (k);

    // A k that is not an active position leaves this null, so no gesture starts and moveCrossover
    // falls back to the position it is given.
    draggedCrossoverParameter = getCrossoverParameter (k);
    if (draggedCrossoverParameter != nullptr)
        draggedCrossoverParameter->beginChangeGesture();
}

void ZelTovinAudioProcessorEditor::endCrossoverDrag (int)
{
    // The gesture ends on the parameter it began on, whatever happened meanwhile.
    if (draggedCrossoverParameter != nullptr)
        draggedCrossoverParameter->endChangeGesture();
    // Cleared so that later moves go by the position they are given again.
    draggedCrossoverParameter = nullptr;
}

void ZelTovinAudioProcessorEditor::beginWidthDrag (int s)
{
    auto* parameter = processorRef.apvts.getParameter (widthParameterId (s));
    if (parameter == nullptr)
        return;

    // Deltas are applied to this start value, not to the previous step.
    dragStartWidth = parameter->convertFrom0to1 (parameter->getValue());
    parameter->beginChangeGesture();
}

void ZelTovinAudioProcessorEditor::applyWidthDrag (int s, float deltaDegrees)
{
    auto* parameter = processorRef.apvts.getParameter (widthParameterId (s));
    if (parameter == nullptr || std::isnan (deltaDegrees))
        return;

    const float v = dragStartWidth + deltaDegrees;
    // The value is clamped to 0 up to the cap. A start of 120 with a delta of +40 gives 160, and
    // under the in-phase cap of 150 that becomes 150.
    const float normalised = parameter->convertTo0to1 (v < 0.0f ? 0.0f : juce::jmin (static_cast<float> (widthCap (s)), v));
    if (! juce::exactlyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);

    const auto text = "Width " + parameter->getCurrentValueAsText();
    // Section index 1 reads "Section 2  Width …"; the global width (-1) gets no section prefix.
    spreadView.setDragReadout (s >= 0 ? "Section " + juce::String (s + 1) + "  " + text : text);
}

void ZelTovinAudioProcessorEditor::endWidthDrag (int s)
{
    // The id is looked up the same way as in beginWidthDrag, so an end is sent only where a begin
    // could have been.
    if (auto* parameter = processorRef.apvts.getParameter (widthParameterId (s)))
        parameter->endChangeGesture();
}

void ZelTovinAudioProcessorEditor::addCrossoverFromView (float hz)
{
    // Split is switched on first, so the added crossover shows up in the split layout.
    if (! splitToggle.getToggleState())
        setParameterValue ("split", 1.0f);
    addCrossoverAt (hz);
}

juce::PopupMenu ZelTovinAudioProcessorEditor::sectionMenu (int s)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&glassLookAndFeel);
    // The item is enabled only when more than one crossover exists, matching the n <= 1 guard in
    // deleteSection.
    menu.addItem (1, "Delete section " + juce::String (s + 1), Crossovers (processorRef).count > 1, false);
    return menu;
}

void ZelTovinAudioProcessorEditor::showSectionMenu (int s)
{
    // No target: the menu opens at the mouse.
    sectionMenu (s).showMenuAsync (glassLookAndFeel.menuOptionsFor (nullptr),
                                   [editor = juce::Component::SafePointer<ZelTovinAudioProcessorEditor> (this), s] (int result)
                                   {
                                       // The SafePointer turns null if the window is deleted
                                       // before the menu answers. s is the section as it was when
                                       // the menu opened.
                                       if (editor != nullptr && result == 1)
                                           editor->deleteSection (s);
                                   });
}

void ZelTovinAudioProcessorEditor::clampCrossoversForStrip (const double* frequencies, int n, double fs, double* out)
{
    // The network's own spacing rule, so the cards show what the engine uses.
    wdsp::CrossoverNetwork network;
    network.design (frequencies, n, fs);
    // out needs room for numCrossovers values, as the network kept them after design.
    std::copy (network.frequencies, network.frequencies + network.numCrossovers, out);
}

void ZelTovinAudioProcessorEditor::wireEditingHooks()
{
    // Each hook captures this; the views are members, so they go away together with the window.
    spreadView.onCrossoverDragStart = [this] (int k) { beginCrossoverDrag (k); };
    spreadView.onCrossoverDragEnd = [this] (int k) { endCrossoverDrag (k); };
    spreadView.onRemoveCrossover = [this] (int k) { removeCrossover (k); };
    spreadView.onCrossoverMoved = [this] (int k, float hz) { moveCrossover (k, hz); };
    spreadView.onAddCrossover = [this] (float hz) { addCrossoverFromView (hz); };
    spreadView.onSectionSelected = [this] (int s) { selectSection (s); };
    spreadView.onSectionMenu = [this] (int s) { showSectionMenu (s); };
    spreadView.onDeleteSection = [this] (int s) { deleteSection (s); };
    spreadView.onWidthDragStart = [this] (int s) { beginWidthDrag (s); };
    spreadView.onWidthDragEnd = [this] (int s) { endWidthDrag (s); };
    spreadView.onWidthDrag = [this] (int s, float degrees) { applyWidthDrag (s, degrees); };
    splitStrip.onAddSection = [this] { addSection(); };
}

//==============================================================================
void ZelTovinAudioProcessorEditor::pushViewState (const float* crossoverHz, int count)
{
    auto& state = processorRef.apvts;
    auto& view = spreadView;
    // Every id read here must exist, because the value is dereferenced without a check.
    const auto raw = [&state] (const juce::String& id) { return state.getRawParameterValue (id)->load(); };
    // Target angle in radians of a width in degrees, capped as the engine caps it.
    const auto angleOf = [] (float widthDegrees, bool inPhase)
    { return degreesToRadians (juce::jmin (inPhase ? 150.0f : 170.0f, 90.0f * juce::jlimit (0.0f, 2.0f, widthDegrees / 90.0f))); };

    // The sections; the curve is recomputed only when they changed.
    std::array<float, maxCrossovers> frequencies {};
    // Slots past count stay 0, so a leftover value cannot make the comparison with the view
    // differ.
    std::copy (crossoverHz, crossoverHz + count, frequencies.begin());
    std::array<float, maxSections> angles {};
    std::array<bool, maxSections> on {}, inPhase {};
    bool anglesMoved = false;
    for (int i = 0; i < maxSections; ++i)
    {
        const auto s = static_cast<size_t> (i);
        on[s] = raw (params::sectionOnId (i + 1)) > 0.5f;
        inPhase[s] = raw (params::sectionMonoId (i + 1)) > 0.5f;
        // A switched-off section draws at angle 0. A width of 200 degrees is limited to 2 × 90 =
        // 180, then capped at 170, or at 150 in phase.
        angles[s] = on[s] ? angleOf (raw (params::sectionWidthId (i + 1)), inPhase[s]) : 0.0f;
        // 0.002 rad is about 0.11 degrees, so smaller movements do not trigger a recompute.
        anglesMoved = anglesMoved || std::abs (angles[s] - view.sectionAngle[s]) >= 0.002f;
    }

    if (view.splitMode != splitShown || view.numCrossovers != count || view.crossoverHz != frequencies
        || view.sectionOn != on || view.sectionInPhase != inPhase || anglesMoved)
    {
        view.splitMode = splitShown;
        view.numCrossovers = count;
        view.crossoverHz = frequencies;
        view.sectionAngle = angles;
        view.sectionOn = on;
        view.sectionInPhase = inPhase;
        view.responseDirty = true;
    }

    // Listening is shown only in the split layout.
    const int listen = splitShown ? processorRef.listenIndex.load() : -1;
    if (listen != view.listenSection)
    {
        view.listenSection = listen;
        view.repaint();
    }
    if (selectedSection != view.selectedSection)
    {
        view.selectedSection = selectedSection;
        view.repaint();
    }

    // The global state; the width comes from the slider.
    const float angle = angleOf (static_cast<float> (widthSlider.getValue()), inPhaseToggle.getToggleState());
    // The pair is ordered, so swapped range ends still give lo <= hi.
    const float lo = juce::jmin (raw ("range_lo"), raw ("range_hi"));
    const float hi = juce::jmax (raw ("range_lo"), raw ("range_hi"));
    const double sampleRate = processorRef.currentSampleRate.load();
    if (view.responseDirty || std::abs (angle - view.widthAngle) >= 0.002f || ! juce::exactlyEqual (lo, view.rangeLow)
        || ! juce::exactlyEqual (hi, view.rangeHigh) || inPhaseToggle.getToggleState() != view.inPhase
        || ! juce::exactlyEqual (sampleRate, view.sampleRate) || bypassToggle.getToggleState() != view.bypassed)
    {
        view.widthAngle = angle;
        view.rangeLow = lo;
        view.rangeHigh = hi;
        view.inPhase = inPhaseToggle.getToggleState();
        view.sampleRate = sampleRate;
        view.bypassed = bypassToggle.getToggleState();
        // The flag is cleared here, so the section branch above can set it again on a later tick.
        view.responseDirty = false;
        view.updateResponse();
        view.repaint();
    }

    // The newest 16384 mid samples feed the spectrum on every tick, whether or not anything else
    // changed.
    processorRef.copyScopeSamples (scopeSamples.data(), static_cast<int> (scopeSamples.size()));
    view.updateSpectrum (scopeSamples.data());

    const float correlation = processorRef.engine.outputCorrelation.load();
    // The value is stored in every mode, but only the split layout repaints its readout box, and
    // only after a change above 0.004.
    if (std::abs (correlation - view.correlation) > 0.004f)
    {
        view.correlation = correlation;
        if (view.splitMode)
            view.repaint (view.readoutBox());
    }
}

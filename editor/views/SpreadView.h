#pragma once

#include "dsp/CrossoverNetwork.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <complex>
#include <functional>

// The frequency view: width curve, crossovers and sections, edited with the
// mouse. It holds no parameter: the editor pushes state into it and wires its
// hooks to the editing operations. Hooks that are not set are skipped.
//
// The plot runs from 20 Hz to 20 kHz on a log axis between x 34 and
// width - 14; the upper half shows the left channel, the lower half the right
// one. All geometry follows from the current size. Message thread only.
class SpreadView : public juce::Component
{
public:
    static constexpr int numBins = 220;      // plot bins of the curve and the spectrum
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder; // mid samples analysed per update
    static constexpr int maxCrossovers = wdsp::CrossoverNetwork::maxCrossovers;
    static constexpr int maxSections = wdsp::CrossoverNetwork::maxSections;

    using Complex = std::complex<double>;

    SpreadView();
    // A drag still running when the view goes away ends its gesture.
    ~SpreadView() override;

    // Recomputes curveUpper, curveLower and, in split mode, designedCrossoverHz
    // from the state members. Called by the owner when that state changed.
    void updateResponse();

    // The newest fftSize samples of the mid signal, oldest first.
    void updateSpectrum (const float* samples);

    // Text shown in place of the readout while a width drag runs.
    void setDragReadout (const juce::String& text);
    void setHoveredCrossover (int crossover);

    // A width or crossover drag is in progress.
    bool isDragging() const;
    // Ends the drag in progress, if any, as a release would: its end hook is
    // called once, so the host sees the gesture end. The owner calls it before
    // it goes away.
    void endDrag();

    // Crossover whose line lies within 6.5 px of the point (split mode, in the
    // hit band), else -1. On a tie the lower index wins.
    int crossoverAt (juce::Point<float> position) const;
    // Section under the point in split mode, else -1. A point on a crossover
    // line belongs to the section below it.
    int sectionAt (juce::Point<float> position) const;
    bool isInsidePlot (juce::Point<float> position) const;
    float xToFrequency (float x) const;
    float frequencyToX (float hz) const;

    // The bottom-left text box of the readout, in the view's coordinates.
    juce::Rectangle<int> readoutBox() const;

    // The response model: complex responses from a mid input (left = right = 1)
    // to the left output a and the right output b, written into a and b.
    // Angles in radians, range {low, high} in Hz (already limited as the
    // engine limits it).
    static void rotationResponse (double f, double angle, const double (&range)[2], double fs, Complex& a, Complex& b);
    static void inPhaseResponse (double f, double angle, const double (&range)[2], double fs, Complex& a, Complex& b);
    static void splitResponse (const wdsp::CrossoverNetwork& network, double f, const double (&rotationAngles)[maxSections],
                               const double (&inPhaseAngles)[maxSections], bool anyRotating, Complex& a, Complex& b);
    // The network's n + 2 bands at f, band m weighted by weights[m].
    static Complex sectionBandResponse (const wdsp::CrossoverNetwork& network, double f, const double* weights);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Colour accentColour { 0xff2fa8e0 };

    std::function<void (int crossover)> onCrossoverDragStart;
    std::function<void (int crossover)> onCrossoverDragEnd;
    std::function<void (int crossover)> onRemoveCrossover; // wired by the owner; never called by the view
    std::function<void (int crossover, float hz)> onCrossoverMoved;
    std::function<void (float hz)> onAddCrossover;
    std::function<void (int section)> onSectionSelected;
    std::function<void (int section)> onSectionMenu;
    std::function<void (int section)> onDeleteSection;
    std::function<void (int section)> onWidthDragStart; // section -1: the global width
    std::function<void (int section)> onWidthDragEnd;
    std::function<void (int section, float deltaDegrees)> onWidthDrag; // delta counts from the drag's start

    // State pushed by the owner.
    float widthAngle = -1.0f; // radians, capped; -1 makes the first push count as a change
    float rangeLow = 0.0f;    // Hz
    float rangeHigh = 0.0f;   // Hz
    float correlation = 1.0f; // output correlation, for the split-mode readout
    double sampleRate = 48000.0;
    bool bypassed = false;
    bool inPhase = false;
    bool spectrumActive = false; // the last spectrum update had a bin above -84 dB
    bool responseDirty = false;  // set by the owner when the sections changed
    juce::Colour labelColour { 0xff888b99 };
    bool splitMode = false;
    int numCrossovers = 0;
    std::array<float, maxCrossovers> crossoverHz {};  // ascending, Hz
    std::array<float, maxSections> sectionAngle {};   // radians, 0 for a section that is off
    std::array<bool, maxSections> sectionOn {};
    std::array<bool, maxSections> sectionInPhase {};
    // Crossovers as the network spaces them; every split-mode drawing and hit
    // test uses these.
    std::array<double, maxCrossovers> designedCrossoverHz {};
    int hoveredCrossover = -1;
    int draggedCrossover = -1;
    int selectedSection = -1;
    int listenSection = -1;
    int widthDragSection = -1; // -1: the global width
    float widthDragSign = -1.0f; // -1 when the drag began above the centre line
    bool widthDragging = false;
    juce::String dragReadout;

    juce::dsp::FFT fft { fftOrder };
    std::array<float, 2 * fftSize> fftBuffer {}; // windowed samples in, magnitudes out
    std::array<float, numBins> spectrumDb;       // smoothed, tilted level per plot bin, dB
    std::array<float, numBins> curveUpper {};    // left half of the width curve; 1.0 is 90 degrees
    std::array<float, numBins> curveLower {};    // right half

private:
    struct Geometry;
    Geometry geometry() const;
    int crossoverCount() const; // numCrossovers limited to 0..7

    void paintSections (juce::Graphics&, const Geometry&) const;
    void paintRange (juce::Graphics&, const Geometry&) const;
    void paintCurve (juce::Graphics&, const Geometry&) const;
    juce::String readoutText() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpreadView)
};

/*
 * Draws the frequency view and turns mouse and key input into calls of the owner's hooks. Every
 * paint and hit test builds a fresh Geometry from the current size, so nothing about layout is
 * stored between calls. updateSpectrum windows and transforms the mid samples, folds them onto the
 * plot bins, smooths them and asks for repaints; paintCurve reads those levels to tint the width
 * curve. mouseDown chooses between a crossover drag, a width drag and a section selection,
 * mouseDrag reports the change, and endDrag closes whichever gesture is open.
 */
#include "editor/views/SpreadView.h"

#include "editor/controls/Palette.h"
#include "editor/controls/ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// x of 20 Hz; xOf and xToFrequency both measure from here.
constexpr float plotLeft = 34.0f;
constexpr float hitDistance = 6.5f; // px either side of a crossover line
// Floor for every spectrum level and the starting value of each bin, which gives the tint its
// minimum alpha.
constexpr float silenceDb = -120.0f;
constexpr float activeDb = -84.0f; // a spectrum bin above this keeps the view repainting
// Three px on, three px off; passed with a count of 2.
const float dashes[] = { 3.0f, 3.0f };

juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

// Appends the degree sign, so degrees (90) gives "90" followed by it.
juce::String degrees (int value) { return juce::String (value) + juce::String::charToString (0x00b0); }

void drawDashedVertical (juce::Graphics& g, float x, float top, float bottom)
{
    g.drawDashedLine ({ x, top, x, bottom }, dashes, 2, 1.0f);
}
} // namespace

// Everything the drawing and the hit tests place, from the current size.
struct SpreadView::Geometry
{
    // For a 400 x 200 view: right 386, width 352, yc 106, half 66, top 40, bottom 172, scale
    // 23.76. width always equals right minus plotLeft, so 20 kHz lands on the right edge.
    explicit Geometry (const juce::Component& c)
        : w (static_cast<float> (c.getWidth())),
          h (static_cast<float> (c.getHeight())),
          right (w - 14.0f),
          width (w - 48.0f),
          yc (h / 2.0f + 6.0f),
          half (h / 2.0f - 34.0f),
          top (yc - half),
          bottom (yc + half),
          scale (0.36f * half)
    {
    }

    float xOf (double hz) const
    {
        // Log base 1000 of hz / 20, unclamped: 20 Hz gives plotLeft, about 632 Hz the middle, 20
        // kHz plotLeft + width, and frequencies outside that fall outside the plot.
        return plotLeft + width * static_cast<float> (std::log (hz / 20.0) / std::log (1000.0));
    }

    // Only the vertical test: the plot height plus 4 px above and below, at any x.
    bool inHitBand (juce::Point<float> p) const { return std::abs (p.y - yc) <= half + 4.0f; }
    bool insidePlot (juce::Point<float> p) const { return inHitBand (p) && p.x >= plotLeft && p.x <= right; }
    // x of the middle of plot bin j.
    float binX (int j) const { return plotLeft + (static_cast<float> (j) + 0.5f) / static_cast<float> (numBins) * width; }

    float w, h;
    float right;  // plot right edge
    float width;  // plot width
    float yc;     // centre line
    float half;   // half height H
    float top, bottom;
    // 2 * scale, the 180 degree guide, is 0.72 * half, the same distance mouseDrag uses for a 180
    // degree change.
    float scale;  // px from the centre line for a curve value of 1.0 (90 degrees)
};

SpreadView::SpreadView()
{
    spectrumDb.fill (silenceDb);
    // Delete and Backspace act on the selected section.
    setWantsKeyboardFocus (true);
}

SpreadView::~SpreadView()
{
    endDrag();
}

SpreadView::Geometry SpreadView::geometry() const { return Geometry (*this); }

// Keeps every loop over designedCrossoverHz inside the array whatever numCrossovers the owner
// pushes.
int SpreadView::crossoverCount() const { return juce::jlimit (0, maxCrossovers, numCrossovers); }

float SpreadView::xToFrequency (float x) const
{
    const auto g = geometry();
    // Clamping makes x left of the plot read 20 Hz and x right of it 20 kHz; the midpoint gives 20
    // * sqrt (1000), about 632 Hz.
    const float t = juce::jlimit (0.0f, 1.0f, (x - plotLeft) / g.width);
    return 20.0f * std::pow (1000.0f, t);
}

float SpreadView::frequencyToX (float hz) const { return geometry().xOf (hz); }

bool SpreadView::isInsidePlot (juce::Point<float> position) const { return geometry().insidePlot (position); }

int SpreadView::crossoverAt (juce::Point<float> position) const
{
    const auto g = geometry();
    if (! splitMode || ! g.inHitBand (position))
        return -1;

    int nearest = -1;
    // Starting at hitDistance with a strict comparison means a line exactly 6.5 px away is not
    // hit.
    float nearestDistance = hitDistance;
    for (int k = 0; k < crossoverCount(); ++k)
    {
        const float distance = std::abs (position.x - g.xOf (designedCrossoverHz[(size_t) k]));
        if (distance < nearestDistance)
        {
            nearest = k;
            nearestDistance = distance;
        }
    }
    return nearest;
}

int SpreadView::sectionAt (juce::Point<float> position) const
{
    const auto g = geometry();
    if (! splitMode || ! g.insidePlot (position))
        return -1;

    // Counts lines strictly left of the point and stops at the first one that is not, so it relies
    // on ascending crossovers; with lines at x 100 and 200, x 150 gives section 1 and x 100
    // section 0.
    int section = 0;
    while (section < crossoverCount() && g.xOf (designedCrossoverHz[(size_t) section]) < position.x)
        ++section;
    return section;
}

juce::Rectangle<int> SpreadView::readoutBox() const
{
    const auto g = geometry();
    // Starts at x 16 below the plot and ends 24 px left of the 100 Hz line, clear of the 40 px
    // wide "100" label centred on it; at least 40 px wide.
    return { 16, juce::roundToInt (g.bottom) + 4, juce::jmax (40, juce::roundToInt (g.xOf (100.0)) - 40), 14 };
}

void SpreadView::setDragReadout (const juce::String& text)
{
    // Drag events repeat the same text often; skipping those avoids a repaint, and a change
    // repaints only the readout box.
    if (text == dragReadout)
        return;
    dragReadout = text;
    repaint (readoutBox());
}

void SpreadView::setHoveredCrossover (int crossover)
{
    if (crossover == hoveredCrossover)
        return;
    hoveredCrossover = crossover;
    // mouseMove may replace this cursor when no crossover is hovered.
    setMouseCursor (crossover >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
void SpreadView::updateSpectrum (const float* samples)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // Hann window using i / (fftSize - 1), applied to the fftSize input samples.
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[(size_t) i] = (0.5f - 0.5f * std::cos (twoPi * static_cast<float> (i) / static_cast<float> (fftSize - 1))) * samples[i];
    // The frequency-only transform works in a buffer twice the transform size, so the upper half
    // is zeroed each time.
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());
    const float* mag = fftBuffer.data();
    constexpr int lastBin = fftSize / 2 - 1; // 8191: the magnitudes read

    bool active = false;
    for (int j = 0; j < numBins; ++j)
    {
        // Frequency at a fractional plot-bin position: edge (0) is 20 Hz and edge (numBins) 20
        // kHz.
        const auto edge = [] (double position) { return 20.0 * std::pow (1000.0, position / numBins); };
        const double fc = edge (j + 0.5);
        // Hz to transform bins; at 48 kHz, 16384 / 48000 is about 0.341 bins per Hz.
        const double toBin = fftSize / sampleRate;
        const double bc = fc * toBin, bl = edge (j) * toBin, bu = edge (j + 1) * toBin;

        double u = 0.0;
        // At 48 kHz plot bin 0 spans 20 to about 20.64 Hz, transform bins 6.83 to 7.04, so it
        // interpolates; plot bin 219 spans about 6615 to 6827 and takes the peak.
        if (bu - bl < 1.0)
        {
            // Narrower than one transform bin: interpolate between the two nearest.
            const int k = juce::jlimit (0, lastBin - 1, static_cast<int> (bc));
            const double frac = juce::jlimit (0.0, 1.0, bc - k);
            u = (1.0 - frac) * mag[k] + frac * mag[k + 1];
        }
        else
        {
            const int a = std::max (0, static_cast<int> (bl));
            // Upper plot bins can reach past the last magnitude read, so the range is cut at
            // lastBin.
            const int b = std::min (lastBin, static_cast<int> (bu));
            for (int k = a; k <= b; ++k)
                u = std::max (u, static_cast<double> (mag[k]));
        }

        // A full-scale sine reads 0 dB; +3 dB per octave above 1 kHz.
        const double amplitude = 4.0 * u / fftSize;
        // A Hann-windowed sine of amplitude A peaks at about A * fftSize / 4, hence the factor 4.
        // Zero magnitude is mapped straight to the floor rather than passed to log10.
        const double level = amplitude > 0.0 ? std::max (static_cast<double> (silenceDb), 20.0 * std::log10 (amplitude)) : silenceDb;
        // At 10 kHz this adds about 10 dB, at 100 Hz it subtracts about 10 dB.
        const auto tilted = static_cast<float> (level + 3.0 * std::log2 (fc / 1000.0));

        float& s = spectrumDb[(size_t) j];
        // Rises by 60 % of the gap per update and falls by 12 %: from -120 towards -20 one update
        // gives -60.
        s += (tilted - s) * (tilted > s ? 0.6f : 0.12f);
        active = active || s > activeDb;
    }

    // One more repaint after the last active update lets the tint fade out.
    if (active || spectrumActive)
        repaint();
    spectrumActive = active;
}

//==============================================================================
void SpreadView::mouseMove (const juce::MouseEvent& e)
{
    // setHoveredCrossover sets the resize cursor on a hit; otherwise the cursor is chosen below.
    setHoveredCrossover (crossoverAt (e.position));
    if (hoveredCrossover < 0)
        setMouseCursor (isInsidePlot (e.position) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void SpreadView::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCrossover != -1)
    {
        hoveredCrossover = -1;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SpreadView::mouseDown (const juce::MouseEvent& e)
{
    // Only a view on screen can take the focus.
    if (splitMode && isShowing())
        grabKeyboardFocus();

    // Right button: any crossover drag is cleared, and the section under the point is selected
    // before its menu hook runs. Outside split mode sectionAt gives -1, so nothing else happens.
    if (e.mods.isRightButtonDown())
    {
        draggedCrossover = -1;
        const int s = sectionAt (e.position);
        if (s >= 0)
        {
            if (onSectionSelected)
                onSectionSelected (s);
            if (onSectionMenu)
                onSectionMenu (s);
        }
        return;
    }

    // A crossover hit wins over the section and width drag handling below.
    draggedCrossover = crossoverAt (e.position);
    if (draggedCrossover >= 0)
    {
        if (onCrossoverDragStart)
            onCrossoverDragStart (draggedCrossover);
        repaint();
        return;
    }

    const int s = sectionAt (e.position);
    if (s >= 0 && onSectionSelected)
        onSectionSelected (s);

    // Outside split mode any point in the plot starts a drag of the global width.
    if (! isInsidePlot (e.position) || (splitMode && s < 0))
        return;

    // A click on a section both selects it and starts a drag of its width.
    widthDragSection = splitMode ? s : -1;
    // -1 above the centre line, so an upward drag (negative dy) there and a downward drag below
    // both give a positive delta.
    widthDragSign = e.position.y < geometry().yc ? -1.0f : 1.0f;
    // The start hook runs before widthDragging is set.
    if (onWidthDragStart)
        onWidthDragStart (widthDragSection);
    widthDragging = true;
}

void SpreadView::mouseDrag (const juce::MouseEvent& e)
{
    if (widthDragging)
    {
        // Away from the centre line widens: 180 degrees over 0.72 H pixels,
        // five times as many with Shift.
        const float fine = e.mods.isShiftDown() ? 5.0f : 1.0f;
        // The same half height as Geometry: at height 200 this is 47.52 px per 180 degrees, so 10
        // px away gives about 37.9 degrees, about 7.6 with Shift.
        const float pixelsFor180 = (static_cast<float> (getHeight()) / 2.0f - 34.0f) * 0.72f * fine;
        const auto dy = static_cast<float> (e.getDistanceFromDragStartY());
        if (onWidthDrag)
            onWidthDrag (widthDragSection, dy * widthDragSign * 180.0f / pixelsFor180);
    }
    else if (draggedCrossover >= 0 && onCrossoverMoved)
    {
        // Frequencies come clamped to 20 Hz to 20 kHz by xToFrequency.
        onCrossoverMoved (draggedCrossover, xToFrequency (e.position.x));
    }
}

bool SpreadView::isDragging() const { return widthDragging || draggedCrossover >= 0; }

void SpreadView::endDrag()
{
    // Only one gesture is ended per call, a width drag first. The flag is cleared before the hook,
    // so isDragging reads false inside it.
    if (widthDragging)
    {
        widthDragging = false;
        if (onWidthDragEnd)
            onWidthDragEnd (widthDragSection);
        // An empty readout lets readoutText fall back to the state readout.
        setDragReadout ({});
    }
    else if (draggedCrossover >= 0)
    {
        // Copied and cleared before the hook, so the hook sees no drag and the repaint drops the
        // highlight unless the line is hovered.
        const int crossover = draggedCrossover;
        draggedCrossover = -1;
        if (onCrossoverDragEnd)
            onCrossoverDragEnd (crossover);
        repaint();
    }
}

void SpreadView::mouseUp (const juce::MouseEvent& e)
{
    // Read before endDrag clears draggedCrossover.
    const bool crossoverReleased = ! widthDragging && draggedCrossover >= 0;
    endDrag();
    // The line may have moved away from or under the pointer, so hover is recomputed at the
    // release point.
    if (crossoverReleased)
        setHoveredCrossover (crossoverAt (e.position));
}

void SpreadView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! geometry().inHitBand (e.position))
        return;

    // Any crossover drag still open gets its end hook before a crossover is added.
    if (draggedCrossover >= 0)
        endDrag();

    // Also in single-band mode: the owner then switches split mode on.
    if (crossoverAt (e.position) < 0 && e.position.x >= plotLeft && e.position.x <= geometry().right && onAddCrossover)
        onAddCrossover (xToFrequency (e.position.x));

    // Cleared directly, so the cursor goes back to normal.
    if (hoveredCrossover != -1)
    {
        hoveredCrossover = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}

bool SpreadView::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Returning false leaves every other key, and these keys outside split mode or with no
    // selection, to other components.
    if (! splitMode || selectedSection < 0 || (code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey))
        return false;

    // A drag keeps the layout it began on, so its section and its gesture stay
    // the same to the release: the key is used up and deletes nothing.
    if (! isDragging() && onDeleteSection)
        onDeleteSection (selectedSection);
    // The key counts as handled even while a drag blocks the delete.
    return true;
}

//==============================================================================
void SpreadView::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const int bottom = juce::roundToInt (geo.bottom);
    const auto gridLine = [&] (double hz, float alpha)
    {
        g.setColour (white (alpha));
        g.drawVerticalLine (juce::roundToInt (geo.xOf (hz)), geo.top, geo.bottom);
    };

    g.setFont (zel::mulishFont (10.5f));
    // Faint minor lines between the decades; the majors below are drawn over them.
    for (const double hz : { 30.0, 40.0, 60.0, 70.0, 80.0, 90.0, 300.0, 400.0, 600.0, 700.0, 800.0, 900.0 })
        gridLine (hz, 0.03f);

    // Major lines; the three brighter ones are labelled.
    const struct
    {
        double hz;
        const char* label;
    } majors[] = { { 50.0, nullptr },    { 100.0, "100" },   { 200.0, nullptr },  { 500.0, nullptr },
                   { 1000.0, "1k" },     { 2000.0, nullptr }, { 5000.0, nullptr }, { 10000.0, "10k" } };
    for (const auto& major : majors)
    {
        // Labelled majors at alpha 0.1, the others at 0.05.
        gridLine (major.hz, major.label != nullptr ? 0.1f : 0.05f);
        if (major.label != nullptr)
        {
            g.setColour (labelColour);
            // Label 40 px wide, centred on its line, just below the plot.
            g.drawText (major.label, juce::roundToInt (geo.xOf (major.hz)) - 20, bottom + 4, 40, 14, juce::Justification::centred, true);
        }
    }

    g.setColour (white (0.16f));
    g.drawHorizontalLine (juce::roundToInt (geo.yc), plotLeft, geo.right);

    g.setColour (labelColour);
    // L at the middle of the upper half, R at the middle of the lower half.
    g.drawText ("L", 10, juce::roundToInt (geo.yc - geo.half / 2.0f) - 7, 16, 14, juce::Justification::centred, true);
    g.drawText ("R", 10, juce::roundToInt (geo.yc + geo.half / 2.0f) - 7, 16, 14, juce::Justification::centred, true);

    // A bypassed single-band view shows no range lines or shading.
    if (splitMode)
        paintSections (g, geo);
    else if (! bypassed)
        paintRange (g, geo);

    g.setFont (zel::mulishFont (9.5f));
    // Dashed guides at scale and 2 * scale on both sides of the centre line, for 90 and 180
    // degrees; only the upper ones carry a label.
    for (int n = 1; n <= 2; ++n)
    {
        const float d = static_cast<float> (n) * geo.scale;
        g.setColour (white (n == 1 ? 0.07f : 0.05f));
        for (const float y : { geo.yc - d, geo.yc + d })
            g.drawDashedLine ({ plotLeft, y, geo.right, y }, dashes, 2, 1.0f);
        g.setColour (labelColour.withAlpha (0.7f));
        g.drawText (degrees (n * 90), juce::roundToInt (geo.right) - 34, juce::roundToInt (geo.yc - d) - 13, 32, 12,
                    juce::Justification::centredRight, true);
    }

    // Drawn over the guides so the curve stays on top.
    paintCurve (g, geo);

    g.setFont (zel::mulishFont (10.5f));
    g.setColour (labelColour);
    g.drawText (readoutText(), readoutBox(), juce::Justification::centredLeft, true);
}

void SpreadView::paintSections (juce::Graphics& g, const Geometry& geo) const
{
    const int n = crossoverCount();
    const auto lineX = [&] (int k) { return geo.xOf (designedCrossoverHz[(size_t) k]); };

    g.setFont (zel::mulishFont (11.0f, juce::Font::bold));
    // n crossovers give n + 1 sections.
    for (int i = 0; i <= n; ++i)
    {
        // Section i runs from line i - 1 to line i, the first from plotLeft and the last to the
        // right edge.
        const float xL = i == 0 ? plotLeft : lineX (i - 1);
        const float xR = i == n ? geo.right : lineX (i);
        const juce::Rectangle<float> band { xL, geo.top, xR - xL, 2.0f * geo.half };
        // Bypass draws every section as off.
        const bool on = sectionOn[(size_t) i] && ! bypassed;

        if (! on)
        {
            g.setColour (white (0.035f));
            g.fillRect (band);
        }
        // While one section is listened to, every other one is darkened.
        if (listenSection >= 0 && i != listenSection && ! bypassed)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRect (band);
        }

        if (i == selectedSection)
        {
            g.setColour (accentColour.withAlpha (0.09f));
            g.fillRect (band);
            g.setColour (accentColour);
            g.fillRect (band.withHeight (2.0f));
            g.setColour (juce::Colours::white);
        }
        else
        {
            g.setColour (white (on ? 0.6f : 0.22f));
        }
        // Section numbers are shown from 1.
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (xL, geo.top + 3.0f, xR - xL, 14.0f), juce::Justification::centred, true);
    }

    for (int k = 0; k < n; ++k)
    {
        const float x = lineX (k);
        // A hovered or dragged line is solid and 1.5 px wide; the others are dashed.
        const bool active = k == hoveredCrossover || k == draggedCrossover;
        if (active)
        {
            g.setColour (accentColour);
            g.drawLine (x, geo.top, x, geo.bottom, 1.5f);
            g.setColour (juce::Colour (0xffeeeff4));
        }
        else
        {
            g.setColour (accentColour.withAlpha (0.55f));
            drawDashedVertical (g, x, geo.top, geo.bottom);
            g.setColour (accentColour);
        }
        // A tab at the foot of each line.
        g.fillRoundedRectangle (x - 2.5f, geo.bottom - 12.0f, 5.0f, 12.0f, 2.0f);
    }
}

void SpreadView::paintRange (juce::Graphics& g, const Geometry& geo) const
{
    // The same limits as the curve model, so the lines match the curve.
    const double a = std::min (10000.0, std::max (20.0, static_cast<double> (rangeLow)));
    const double b = std::max (2.0 * a, juce::jlimit (20.0, 20000.0, static_cast<double> (rangeHigh)));
    // The low line never sits below sampleRate / 1600, 30 Hz at 48 kHz.
    const float xLo = geo.xOf (std::max (sampleRate / 1600.0, a));
    const float xHi = geo.xOf (b);

    g.setColour (white (0.035f));
    g.fillRect (juce::Rectangle<float> (plotLeft, geo.top, xLo - plotLeft, 2.0f * geo.half));
    g.fillRect (juce::Rectangle<float> (xHi, geo.top, geo.right - xHi, 2.0f * geo.half));

    g.setColour (accentColour.withAlpha (0.55f));
    drawDashedVertical (g, xLo, geo.top, geo.bottom);
    // A high edge within 1 px of the right edge, such as 20 kHz, gets no line.
    if (xHi < geo.right - 1.0f)
        drawDashedVertical (g, xHi, geo.top, geo.bottom);
}

void SpreadView::paintCurve (juce::Graphics& g, const Geometry& geo) const
{
    // The two halves through the bin centres, values scaled by floor first.
    const auto halfPath = [&] (const std::array<float, numBins>& curve, float sign, float floor)
    {
        juce::Path p;
        for (int j = 0; j < numBins; ++j)
        {
            const juce::Point<float> point { geo.binX (j), geo.yc + sign * geo.scale * std::max (curve[(size_t) j], floor) };
            if (j == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }
        return p;
    };

    // Outline of the raw values: a zero curve lies on the centre line.
    const juce::PathStrokeType outline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (white (0.26f));
    // The lowest float acts as no floor, so the outline shows the raw values.
    g.strokePath (halfPath (curveUpper, -1.0f, std::numeric_limits<float>::lowest()), outline);
    g.strokePath (halfPath (curveLower, 1.0f, std::numeric_limits<float>::lowest()), outline);

    // Body and lines tinted along the frequency axis by the spectrum. Stops at
    // 0 and 1 repeat the outer bins, as a gradient needs both ends.
    juce::ColourGradient body (accentColour, plotLeft, 0.0f, accentColour, geo.right, 0.0f, false);
    juce::ColourGradient line = body;
    body.clearColours();
    line.clearColours();
    const auto addStops = [&] (double position, int j)
    {
        // -84 dB maps to 0 and -6 dB to 1, giving body alpha 0.06 to 0.46 and line alpha 0.2 to
        // 1.0.
        const float m = juce::jlimit (0.0f, 1.0f, (spectrumDb[(size_t) j] + 84.0f) / 78.0f);
        body.addColour (position, accentColour.withAlpha (0.06f + 0.4f * m));
        line.addColour (position, accentColour.withAlpha (0.2f + 0.8f * m));
    };
    addStops (0.0, 0);
    for (int j = 0; j < numBins; ++j)
        addStops ((j + 0.5) / numBins, j);
    addStops (1.0, numBins - 1);

    // A floor leaves a visible sliver when the width is zero.
    constexpr float floor = 0.04f;
    const auto upper = halfPath (curveUpper, -1.0f, floor);
    const auto lower = halfPath (curveLower, 1.0f, floor);

    // The upper path left to right, then back along the lower half right to left, closes one
    // outline around the body.
    juce::Path fill (upper);
    for (int j = numBins - 1; j >= 0; --j)
        fill.lineTo (geo.binX (j), geo.yc + geo.scale * std::max (curveLower[(size_t) j], floor));
    fill.closeSubPath();
    g.setGradientFill (body);
    g.fillPath (fill);

    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setGradientFill (line);
    g.strokePath (upper, stroke);
    g.strokePath (lower, stroke);
}

juce::String SpreadView::readoutText() const
{
    // A drag readout wins over bypass, and bypass over the mode readouts.
    if (dragReadout.isNotEmpty())
        return dragReadout;
    if (bypassed)
        return "Bypassed";
    if (splitMode)
        return "Correlation " + zel::correlationText (correlation);
    // Both prefixes are 12 characters long, so the numbers line up.
    return juce::String (inPhase ? "In phase    " : "Phase shift ") + degrees (juce::roundToInt (widthAngle * 57.2957764f));
}

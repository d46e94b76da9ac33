// What the view draws is what the plug-in does: mono tones through the
// processor, the angle between the output channels measured and compared with
// the width curve the window shows at that frequency.
#include "ViewTestSupport.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int settleBlocks = 100; // 1 s: the engine's 40 ms smoothing and 20 ms fades are long over
constexpr int measureBlocks = 25; // 0.25 s, under a Hann window

// Plays a mono tone of amplitude 1/2 through the processor and returns the
// complex amplitudes of the left and right outputs at its frequency, relative
// to the input: the responses from the mid input to the two outputs.
std::pair<std::complex<double>, std::complex<double>> play (ZelTovinAudioProcessor& p, double hz)
{
    p.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::complex<double> left, right;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    double windowSum = 0.0;

    for (int block = 0; block < settleBlocks + measureBlocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = static_cast<float> (0.5 * std::cos (w * (block * blockSize + i)));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);

        if (block >= settleBlocks)
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = (block - settleBlocks) * blockSize + i;
                const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (measureBlocks * blockSize));
                const auto probe = window * std::polar (1.0, -w * (block * blockSize + i));
                left += static_cast<double> (buffer.getSample (0, i)) * probe;
                right += static_cast<double> (buffer.getSample (1, i)) * probe;
                windowSum += window;
            }
    }

    // A cosine of amplitude 1/2 gives 1/4 of the window's sum at its frequency.
    return { left * 4.0 / windowSum, right * 4.0 / windowSum };
}

struct Spread
{
    double angle; // between left and right, 1.0 for 90 degrees
    double lean;  // left level over right level
};

// What the outputs do over the band the curve shows at plot bin k. The curve
// summarises three points in each of the five bins around k (energies and the
// cross term of the two outputs, summed); each point is played as a tone and
// the measured outputs are summed the same way.
Spread heard (ZelTovinAudioProcessor& p, int k)
{
    double energyLeft = 0.0, energyRight = 0.0, cross = 0.0;
    for (int m = k - 2; m <= k + 2; ++m)
        for (int step = -1; step <= 1; ++step)
        {
            const auto [left, right] = play (p, 20.0 * std::pow (1000.0, (m + 0.5 + step / 3.0) / SpreadView::numBins));
            energyLeft += std::norm (left);
            energyRight += std::norm (right);
            cross += std::real (left * std::conj (right));
        }

    const double c = juce::jlimit (-1.0, 1.0, cross / std::sqrt (energyLeft * energyRight));
    return { std::acos (c) / (juce::MathConstants<double>::pi / 2.0), std::sqrt (energyLeft / energyRight) };
}

// The curve as drawn at plot bin k: upper^2 + lower^2 = 2 t^2, and
// upper / lower is the level ratio.
Spread drawn (const SpreadView& view, int k)
{
    const double upper = view.curveUpper[(size_t) k], lower = view.curveLower[(size_t) k];
    return { std::sqrt ((upper * upper + lower * lower) / 2.0), upper / lower };
}

// One width and In phase switch: the global ones, or one per section.
struct Width
{
    float degrees;
    bool inPhase;
};

struct SoundCase
{
    const char* name;
    bool split;
    std::vector<Width> widths;
};

void PrintTo (const SoundCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class CurveMatchesSound : public testing::TestWithParam<SoundCase>
{
};

// The width the view draws at a frequency is what the output does there.
// In phase, the decorrelator's bands of alternating sign turn the angle by
// tens of degrees within a few percent of frequency, so one tone may differ
// from the curve, which shows the energy-weighted angle over about a seventh
// of an octave; the test therefore plays the fifteen points that make up the
// curve at that place and combines their measured outputs as the curve does.
// What is left is measurement error: a Hann-windowed quarter second after the
// engine settled resolves each tone to better than 1e-3, so 0.01 (under one
// degree, and 1 % in level) holds for a truthful curve and fails for any error
// in the model's filters, gains, caps or the state pushed into it.
TEST_P (CurveMatchesSound, AngleBetweenTheOutputsIsTheCurve)
{
    const auto& c = GetParam();
    for (const double hz : { 100.0, 1000.0, 8000.0 })
    {
        const int k = static_cast<int> (std::log (hz / 20.0) / std::log (1000.0) * SpreadView::numBins);
        editortest::EditorUnderTest s;
        auto& p = s.processor;
        if (c.split)
        {
            viewtest::setCrossovers (p, { 250.0f, 3000.0f });
            for (size_t i = 0; i < c.widths.size(); ++i)
            {
                const int n = static_cast<int> (i) + 1;
                editortest::hostSets (p, params::sectionWidthId (n), c.widths[i].degrees);
                editortest::hostSets (p, params::sectionMonoId (n), c.widths[i].inPhase ? 1.0f : 0.0f);
            }
        }
        else
        {
            editortest::hostSets (p, "width", c.widths[0].degrees);
            editortest::hostSets (p, "mono_compatible", c.widths[0].inPhase ? 1.0f : 0.0f);
        }
        editortest::pumpMessages();

        s.editor->timerCallback();
        const auto curve = drawn (s.editor->spreadView, k);
        const auto sound = heard (p, k);
        EXPECT_NEAR (curve.angle, sound.angle, 0.01) << hz << " Hz";
        EXPECT_NEAR (curve.lean, sound.lean, 0.01) << hz << " Hz";
    }
}

// Tones at 100 Hz, 1 kHz and 8 kHz; in split mode crossovers at 250 Hz and
// 3 kHz put each tone in a section of its own.
INSTANTIATE_TEST_SUITE_P (
    Modes, CurveMatchesSound,
    testing::Values (SoundCase { "RotationAt60", false, { { 60.0f, false } } },
                     SoundCase { "RotationAt160", false, { { 160.0f, false } } },
                     SoundCase { "InPhaseAt60", false, { { 60.0f, true } } },
                     SoundCase { "InPhaseAt140", false, { { 140.0f, true } } },
                     SoundCase { "SplitRotation", true, { { 60.0f, false }, { 120.0f, false }, { 165.0f, false } } },
                     SoundCase { "SplitRotationOtherWidths", true, { { 150.0f, false }, { 30.0f, false }, { 90.0f, false } } },
                     SoundCase { "SplitInPhase", true, { { 40.0f, true }, { 100.0f, true }, { 140.0f, true } } },
                     SoundCase { "SplitInPhaseOtherWidths", true, { { 140.0f, true }, { 60.0f, true }, { 20.0f, true } } },
                     SoundCase { "SplitMixed", true, { { 120.0f, true }, { 150.0f, false }, { 60.0f, true } } }));

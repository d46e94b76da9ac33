/*
 * Frosted-glass helpers. One draws a tinted rounded panel with a rim lit from the top. The other
 * blurs an image into a softened quarter-size copy. blurImage first averages source blocks into an
 * interleaved float RGBA buffer. It then runs three rounds of separable box blur, passing data
 * back and forth between two buffers, and converts the result to an ARGB image. blurredBackdrop
 * feeds it a snapshot of a component.
 */
#include "editor/controls/Glass.h"

#include <vector>

namespace zel
{
void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour tint, float tintAlpha)
{
    g.setColour (tint.withAlpha (tintAlpha));
    g.fillRoundedRectangle (area, cornerSize);

    // The gradient only colours the rim stroke. It runs from 0.14 alpha at the top edge down to
    // 0.07 at 40 px, or at the bottom if the panel is shorter.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.14f), area.getX(), area.getY(),
                                             juce::Colours::white.withAlpha (0.07f), area.getX(),
                                             area.getY() + juce::jmin (40.0f, area.getHeight()), false));
    // The rim is inset by a quarter pixel so that the 0.5 px stroke stays inside area.
    const juce::Rectangle<float> rim { area.getX() + 0.25f, area.getY() + 0.25f, juce::jmax (0.0f, area.getWidth() - 0.5f),
                                       juce::jmax (0.0f, area.getHeight() - 0.5f) };
    g.drawRoundedRectangle (rim, cornerSize, 0.5f);
}

namespace
{
constexpr int channels = 4; // red, green, blue, alpha

// One sliding-sum pass over every line of the image. A line is a row when
// horizontal, else a column; samples beyond either end repeat the edge pixel.
void boxPass (const std::vector<float>& in, std::vector<float>& out, int width, int height, int radius, bool horizontal)
{
    // step is the buffer distance between neighbouring samples along a line, and lineStep is the
    // distance between the starts of adjacent lines. For example, a 10 px wide image in a vertical
    // pass has step 40 and lineStep 4.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? channels : width * channels;
    const int lineStep = horizontal ? width * channels : channels;
    const float scale = 1.0f / static_cast<float> (2 * radius + 1);

    for (int line = 0; line < lines; ++line)
    {
        const size_t base = static_cast<size_t> (line * lineStep);
        // Clamping j into 0..length-1 makes samples past either end repeat the edge pixel.
        const auto at = [&] (int j, int c) { return in[base + static_cast<size_t> (juce::jlimit (0, length - 1, j) * step + c)]; };

        for (int c = 0; c < channels; ++c)
        {
            // The running sum starts as the window centred on j = 0, which covers the 2 * radius +
            // 1 samples from -radius to radius.
            float sum = 0.0f;
            for (int j = -radius; j <= radius; ++j)
                sum += at (j, c);

            for (int j = 0; j < length; ++j)
            {
                out[base + static_cast<size_t> (j * step + c)] = sum * scale;
                // Each step adds the sample entering at j + radius + 1 and drops the one leaving
                // at j - radius, so every output costs a constant amount of work.
                sum += at (j + radius + 1, c) - at (j - radius, c);
            }
        }
    }
}

juce::uint8 toByte (float v)
{
    // Maps 0..1 to 0..255 with rounding and clamps any overshoot.
    return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)));
}
} // namespace

juce::Image blurImage (const juce::Image& source, int radius)
{
    if (! source.isValid())
        return {};

    // Each side is at least 1 pixel, so a source under 4 px wide or tall still yields a 1-pixel
    // side.
    const int w = juce::jmax (1, source.getWidth() / 4);
    const int h = juce::jmax (1, source.getHeight() / 4);

    // Quarter size by averaging each block of source pixels. (A resampling
    // rescale reads past the image's edges and fades the outer pixels toward
    // transparent; block averages keep a uniform image uniform.)
    const juce::Image::BitmapData pixels (source, juce::Image::BitmapData::readOnly);
    std::vector<float> a (static_cast<size_t> (w * h * channels));
    std::vector<float> b (a.size(), 0.0f);

    for (int y = 0; y < h; ++y)
    {
        // Integer division spreads any remainder across the blocks. Because w and h never exceed
        // the source size, every block holds at least one pixel and count is never zero.
        const int y0 = y * source.getHeight() / h, y1 = (y + 1) * source.getHeight() / h;
        for (int x = 0; x < w; ++x)
        {
            const int x0 = x * source.getWidth() / w, x1 = (x + 1) * source.getWidth() / w;
            float sum[channels] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                {
                    const auto c = pixels.getPixelColour (sx, sy);
                    sum[0] += c.getFloatRed();
                    sum[1] += c.getFloatGreen();
                    sum[2] += c.getFloatBlue();
                    sum[3] += c.getFloatAlpha();
                }

            const float count = static_cast<float> ((x1 - x0) * (y1 - y0));
            auto* p = a.data() + (y * w + x) * channels;
            for (int c = 0; c < channels; ++c)
                p[c] = sum[c] / count;
        }
    }

    // Three horizontal-and-vertical rounds make six passes in all. The swap after each pass leaves
    // the latest result in a.
    for (int pass = 0; pass < 3; ++pass)
        for (const bool horizontal : { true, false })
        {
            boxPass (a, b, w, h, radius, horizontal);
            std::swap (a, b);
        }

    // The image is not cleared first, since the loop below writes every pixel.
    juce::Image result (juce::Image::ARGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* p = a.data() + (y * w + x) * channels;
            result.setPixelAt (x, y, juce::Colour (toByte (p[0]), toByte (p[1]), toByte (p[2]), toByte (p[3])));
        }

    return result;
}

juce::Image blurredBackdrop (juce::Component& component)
{
    // The snapshot includes child components.
    return blurImage (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), 9);
}
} // namespace zel

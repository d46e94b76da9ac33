#include "host/WavStream.h"

#include <cstring>

namespace host
{
namespace
{
// What the chunks of a RIFF (or RF64) WAV file say before any sample is read:
// where the sample data starts and how its samples are stored.
struct WavLayout
{
    juce::int64 dataStart = -1;
    int bitsPerSample = 0;
};

WavLayout inspect (juce::InputStream& in)
{
    WavLayout layout;
    char id[4] {};
    const auto readId = [&in, &id] { return in.read (id, 4) == 4; };
    const auto is = [&id] (const char* name) { return std::memcmp (id, name, 4) == 0; };

    if (! readId() || ! (is ("RIFF") || is ("RF64") || is ("BW64")))
        return layout;
    in.skipNextBytes (4);
    if (! readId() || ! is ("WAVE"))
        return layout;

    while (readId())
    {
        const auto size = (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);

        if (is ("data"))
        {
            layout.dataStart = in.getPosition();
            return layout;
        }
        if (is ("fmt "))
        {
            in.skipNextBytes (14); // format tag, channels, rate, bytes per second, block align
            layout.bitsPerSample = in.readShort();
        }
        if (next > in.getTotalLength() || ! in.setPosition (next))
            break;
    }
    return layout;
}
} // namespace

juce::Result WavReader::open (const juce::File& file)
{
    const auto name = file.getFullPathName();
    auto stream = file.createInputStream();
    if (stream == nullptr || file.isDirectory())
        return juce::Result::fail ("cannot open " + name);

    const auto layout = inspect (*stream);
    stream->setPosition (0);

    juce::WavAudioFormat wav;
    reader.reset (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || layout.dataStart < 0)
    {
        if (layout.bitsPerSample == 64)
            return juce::Result::fail (name + " holds 64-bit samples, which tovin-host does not read: export it as 32-bit float");
        return juce::Result::fail (name + " is not a WAV file of 8-, 16-, 24- or 32-bit samples");
    }

    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) reader->bitsPerSample / 8;
    const auto held = juce::jmax ((juce::int64) 0, file.getSize() - layout.dataStart) / bytesPerFrame;
    frames = juce::jmin (reader->lengthInSamples, held);
    position = 0;
    return juce::Result::ok();
}

void WavReader::read (juce::AudioBuffer<float>& block, int numFrames)
{
    const int available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, frames - position);
    if (available > 0)
        reader->read (&block, 0, available, position, true, true);
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        block.clear (ch, available, numFrames - available);
    position += numFrames;
}

juce::Result WavWriter::open (const juce::File& file, double sampleRate, int numChannels)
{
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        return juce::Result::fail ("cannot write " + name + ": it is a folder");
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + name + ": no such folder");
    if (file.exists() && ! file.hasWriteAccess())
        return juce::Result::fail ("cannot write " + name + ": no permission");

    target = file;
    temporary = std::make_unique<juce::TemporaryFile> (file);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write " + name + ": " + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now
    return juce::Result::ok();
}

juce::Result WavWriter::write (const juce::AudioBuffer<float>& block, int start, int numFrames)
{
    if (numFrames > 0 && ! writer->writeFromAudioSampleBuffer (block, start, numFrames))
        return juce::Result::fail ("cannot write the samples of " + target.getFullPathName());
    return juce::Result::ok();
}

juce::Result WavWriter::finish()
{
    writer.reset(); // completes the header and closes the file
    if (! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    return juce::Result::ok();
}
} // namespace host

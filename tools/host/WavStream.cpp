#include "host/WavStream.h"

#include "host/Printable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <fcntl.h>
 #include <io.h>
#else
 #include <csignal>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace host
{
namespace
{
namespace fs = std::filesystem;

constexpr int integerFormat = 1;
constexpr int floatFormat = 3;
constexpr int extensibleFormat = 0xfffe;
constexpr juce::uint32 sizeInDs64 = 0xffffffff; // RF64: the real size is in the ds64 chunk
constexpr juce::uint32 largestRiffSize = 0xffffffff;
constexpr juce::int64 riffHeaderBytes = 36;     // the RIFF size counts these besides the samples
constexpr juce::int64 rf64HeaderBytes = 72;
constexpr int mostLinksFollowed = 40; // the system's own bound on a chain of symbolic links
constexpr int temporaryNameTries = 16; // names already taken are passed over, this many at most

juce::Result fail (const juce::String& message)
{
    return juce::Result::fail (message);
}

juce::String describe (const std::error_code& error)
{
    return error == std::errc::filename_too_long ? juce::String ("its name is too long") : juce::String (error.message());
}

// The system's reason for the last failed call of the C library.
std::error_code lastError()
{
    return { errno, std::generic_category() };
}

// What a path names (through links); not_found only when there is nothing
// of that name. When the system cannot tell (a file where the path needs a
// folder, say), the type is none and problem says why.
fs::file_type typeOf (const fs::path& file, juce::String& problem)
{
    std::error_code error;
    const auto type = fs::status (file, error).type();
    if (error && error != std::errc::no_such_file_or_directory)
    {
        problem = describe (error);
        return fs::file_type::none;
    }
    return type;
}

// The file a path finally names, its symbolic links followed as the system
// follows them: the folders on the way are resolved by the system (a ".."
// after a linked folder leads up from where the link leads), a relative
// target is taken from the folder that really holds the link, and a chain
// longer than the system's bound is refused. The last name need not exist: a new file, or
// the one a dangling link leads to. When there is no such file to name (a
// missing folder on the way, too many links), problem says why.
std::optional<fs::path> followLinks (const fs::path& file, juce::String& problem)
{
    auto path = file;
    for (int links = 0;; ++links)
    {
        std::error_code error;
        const auto folder = path.parent_path();
        path = fs::canonical (folder.empty() ? fs::path (".") : folder, error) / path.filename();
        if (error)
        {
            problem = error == std::errc::no_such_file_or_directory ? juce::String ("no such folder") : describe (error);
            return std::nullopt;
        }
        const auto type = fs::symlink_status (path, error).type();
        if (type == fs::file_type::none)
        {
            problem = describe (error);
            return std::nullopt;
        }
        if (type != fs::file_type::symlink)
            return path;
        if (links == mostLinksFollowed)
        {
            problem = describe (std::make_error_code (std::errc::too_many_symbolic_link_levels));
            return std::nullopt;
        }
        const auto target = fs::read_symlink (path, error);
        if (error)
        {
            problem = describe (error);
            return std::nullopt;
        }
        path = path.parent_path() / target; // an absolute target stands alone
    }
}

bool is (const unsigned char* id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

// A chunk's four characters for a message, anything unprintable as '?'.
juce::String chunkName (const unsigned char* id)
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
        name += (juce::juce_wchar) (id[i] >= 0x20 && id[i] < 0x7f ? id[i] : '?');
    return "\"" + name + "\"";
}

float fromUInt8 (const unsigned char* p) { return (float) (p[0] - 128) / 128.0f; }
float fromInt16 (const unsigned char* p) { return (float) (juce::int16) juce::ByteOrder::littleEndianShort (p) / 32768.0f; }
float fromInt24 (const unsigned char* p) { return (float) juce::ByteOrder::littleEndian24Bit (p) / 8388608.0f; }
float fromInt32 (const unsigned char* p) { return (float) ((juce::int32) juce::ByteOrder::littleEndianInt (p) / 2147483648.0); }

float fromFloat32 (const unsigned char* p)
{
    const auto bits = juce::ByteOrder::littleEndianInt (p);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

struct SampleFormat
{
    int tag, bits;
    float (*decode) (const unsigned char*);
};

constexpr SampleFormat readableFormats[] = {
    { integerFormat, 8, fromUInt8 },   { integerFormat, 16, fromInt16 }, { integerFormat, 24, fromInt24 },
    { integerFormat, 32, fromInt32 }, { floatFormat, 32, fromFloat32 },
};

// What the "fmt " chunk states.
struct Format
{
    int tag = 0, channels = 0, blockAlign = 0, bits = 0;
    juce::uint32 sampleRate = 0;
};

constexpr int formatBytesRead = 40; // the longest "fmt " chunk read: WAVE_FORMAT_EXTENSIBLE

Format readFormat (const unsigned char* body, juce::int64 size)
{
    Format format;
    format.tag = juce::ByteOrder::littleEndianShort (body);
    format.channels = juce::ByteOrder::littleEndianShort (body + 2);
    format.sampleRate = juce::ByteOrder::littleEndianInt (body + 4);
    format.blockAlign = juce::ByteOrder::littleEndianShort (body + 12);
    format.bits = juce::ByteOrder::littleEndianShort (body + 14);

    // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of
    // its sub-format GUID, whose other bytes are fixed.
    constexpr unsigned char guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    if (format.tag == extensibleFormat && size >= formatBytesRead && std::memcmp (body + 26, guidTail, sizeof (guidTail)) == 0)
        format.tag = juce::ByteOrder::littleEndianShort (body + 24);
    return format;
}

juce::String describe (const Format& format)
{
    if (format.tag == integerFormat || format.tag == floatFormat)
        return juce::String (format.bits) + "-bit " + (format.tag == integerFormat ? "integer" : "float") + " samples";
    return "samples of WAV format " + juce::String (format.tag);
}

struct Layout
{
    Format format;
    bool haveFormat = false;
    juce::int64 dataStart = -1;
    juce::int64 dataBytes = 0; // as claimed
};

// Walks the chunk table up to the "fmt " and "data" chunks. Every chunk
// before them must end within the file; other chunks are skipped unread. The
// RIFF size is not used (writers get it wrong): the file's own size bounds
// every chunk. A "data" chunk may claim more than the file holds: its samples
// then run to the end of the file.
juce::Result walkChunks (juce::InputStream& in, const juce::String& name, Layout& layout)
{
    const auto fileSize = in.getTotalLength();
    unsigned char header[12];
    if (in.read (header, 12) != 12 || ! (is (header, "RIFF") || is (header, "RF64") || is (header, "BW64")) || ! is (header + 8, "WAVE"))
        return fail (name + " is not a WAV file");
    const bool rf64 = ! is (header, "RIFF");
    juce::int64 ds64DataBytes = -1;

    for (juce::int64 pos = 12; pos + 8 <= fileSize && ! (layout.haveFormat && layout.dataStart >= 0);)
    {
        unsigned char chunk[8];
        if (! in.setPosition (pos) || in.read (chunk, 8) != 8)
            return fail ("cannot read " + name);
        const juce::int64 body = pos + 8;
        juce::int64 size = juce::ByteOrder::littleEndianInt (chunk + 4);

        if (is (chunk, "data"))
        {
            if (rf64 && size == sizeInDs64 && ds64DataBytes >= 0)
                size = ds64DataBytes;
            layout.dataStart = body;
            layout.dataBytes = size;
            if (size > fileSize - body)
                break;
        }
        else if (size > fileSize - body)
        {
            return fail (name + " is damaged: its " + chunkName (chunk) + " chunk claims " + juce::String (size)
                         + " bytes, the file holds " + juce::String (fileSize - body) + " after its start");
        }
        else if (is (chunk, "fmt ") || (rf64 && is (chunk, "ds64")))
        {
            unsigned char bodyBytes[formatBytesRead] {};
            const int wanted = (int) std::min (size, (juce::int64) formatBytesRead);
            if (in.read (bodyBytes, wanted) != wanted)
                return fail ("cannot read " + name);

            if (is (chunk, "fmt "))
            {
                if (size < 16)
                    return fail (name + " is damaged: its \"fmt \" chunk holds " + juce::String (size) + " bytes");
                layout.format = readFormat (bodyBytes, size);
                layout.haveFormat = true;
            }
            else if (const auto stated = juce::ByteOrder::littleEndianInt64 (bodyBytes + 8);
                     size >= 16 && stated <= (juce::uint64) std::numeric_limits<juce::int64>::max())
            {
                ds64DataBytes = (juce::int64) stated;
            }
        }
        pos = body + size + (size & 1);
    }

    if (! layout.haveFormat)
        return fail (name + " is not a WAV file: it has no \"fmt \" chunk");
    if (layout.dataStart < 0)
        return fail (name + " is not a WAV file: it has no \"data\" chunk");
    return juce::Result::ok();
}

#if JUCE_WINDOWS
// What tells a file apart from every other: its volume's serial number and its
// index on the volume.
using FileIdentity = std::tuple<DWORD, DWORD, DWORD>;

// The identity of the file open at handle, if it is one.
std::optional<FileIdentity> identityOfHandle (HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle (handle, &information) == 0)
        return std::nullopt;
    return FileIdentity { information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow };
}

// The identity of what a path names (through links), if anything.
std::optional<FileIdentity> identityOf (const fs::path& file)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too.
    const auto handle = CreateFileW (file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto identity = identityOfHandle (handle);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle (handle);
    return identity;
}

// The identity of the file that is the process's standard output, if any.
std::optional<FileIdentity> standardOutputIdentity()
{
    return identityOfHandle (GetStdHandle (STD_OUTPUT_HANDLE));
}
#else
// What tells a file apart from every other: its device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

// The identity of what a path names (through links), if anything.
std::optional<FileIdentity> identityOf (const fs::path& file)
{
    struct stat status {};
    if (::stat (file.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity { status.st_dev, status.st_ino };
}

// The identity of the file that is the process's standard output, if any.
std::optional<FileIdentity> standardOutputIdentity()
{
    struct stat status {};
    if (::fstat (STDOUT_FILENO, &status) != 0)
        return std::nullopt;
    return FileIdentity { status.st_dev, status.st_ino };
}
#endif

// The file the handler removes: written before the handler is armed.
fs::path::value_type removalPath[4096];
std::atomic<bool> removalArmed { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the handler reads it");

#if JUCE_WINDOWS
std::FILE* openForReading (const fs::path& file)
{
    return _wfopen (file.c_str(), L"rb");
}

int seekTo (std::FILE* f, juce::int64 offset, int origin)
{
    return _fseeki64 (f, offset, origin);
}

juce::int64 positionOf (std::FILE* f)
{
    return _ftelli64 (f);
}

// Makes a new file for writing, or says why it cannot. The file is shared
// for deletion, so that the console control handler can remove it while it
// is open.
std::FILE* createForWriting (const fs::path& file, std::error_code& error)
{
    const auto handle = CreateFileW (file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        error = std::error_code ((int) GetLastError(), std::system_category());
        return nullptr;
    }
    const int descriptor = _open_osfhandle ((intptr_t) handle, _O_WRONLY | _O_BINARY);
    std::FILE* f = descriptor == -1 ? nullptr : _fdopen (descriptor, "wb");
    if (f == nullptr)
    {
        error = lastError();
        if (descriptor == -1)
            CloseHandle (handle);
        else
            _close (descriptor);
        DeleteFileW (file.c_str());
    }
    return f;
}

// Why the process may not write the file, or nothing.
juce::String whyNotWritable (const fs::path& file)
{
    return _waccess (file.c_str(), 2) == 0 ? juce::String() : describe (lastError());
}

// Runs on a thread of its own when Ctrl+C, Ctrl+Break or closing the console
// is about to end the process. Returning FALSE passes the event on to the
// default handler, which ends the process; the deleted file, still open
// here, goes when the process's handles close.
BOOL WINAPI removeOnConsoleEvent (DWORD)
{
    if (removalArmed.load())
        DeleteFileW (removalPath);
    return FALSE;
}
#else
std::FILE* openForReading (const fs::path& file)
{
    return std::fopen (file.c_str(), "rb");
}

int seekTo (std::FILE* f, juce::int64 offset, int origin)
{
    return ::fseeko (f, (off_t) offset, origin);
}

juce::int64 positionOf (std::FILE* f)
{
    return (juce::int64) ::ftello (f);
}

// Makes a new file for writing, or says why it cannot.
std::FILE* createForWriting (const fs::path& file, std::error_code& error)
{
    const int descriptor = ::open (file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* f = descriptor < 0 ? nullptr : ::fdopen (descriptor, "wb");
    if (f == nullptr)
    {
        error = lastError();
        if (descriptor >= 0)
        {
            ::close (descriptor);
            ::unlink (file.c_str());
        }
    }
    return f;
}

// Why the process may not write the file, or nothing.
juce::String whyNotWritable (const fs::path& file)
{
    return ::access (file.c_str(), W_OK) == 0 ? juce::String() : describe (lastError());
}

// Gives the new file open at descriptor the owner, group and permissions of
// the file it will replace, so that a private file stays private and keeps
// its owner. The owner only where the process may give it (as root), else
// the group alone where the process is in it, else neither; the permissions
// after them, since a change of owner may clear the set-id bits. Returns why
// the permissions could not be set, or nothing.
juce::String keepOwnerAndMode (int descriptor, const fs::path& replaced)
{
    struct stat status {};
    if (::stat (replaced.c_str(), &status) != 0)
        return describe (lastError());
    const bool owned = ::fchown (descriptor, status.st_uid, status.st_gid) == 0
                       || ::fchown (descriptor, (uid_t) -1, status.st_gid) == 0;
    juce::ignoreUnused (owned); // the process's own owner and group are the fallback
    if (::fchmod (descriptor, status.st_mode & 07777) != 0)
        return describe (lastError());
    return {};
}

extern "C" void removeAndEnd (int signalNumber)
{
    if (removalArmed.load())
        ::unlink (removalPath);
    // SA_RESETHAND has restored the default action; the signal, blocked while
    // the handler runs, ends the process as soon as it returns.
    ::raise (signalNumber);
}
#endif

// A file read through the C library, opened by its path's bytes; its length
// is taken when it is opened.
class FileInput final : public juce::InputStream
{
public:
    explicit FileInput (std::FILE* opened) : file (opened)
    {
        if (seekTo (file.get(), 0, SEEK_END) == 0)
            length = std::max (positionOf (file.get()), (juce::int64) 0);
        seekTo (file.get(), 0, SEEK_SET);
    }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int maxBytes) override
    {
        const auto got = std::fread (destination, 1, (size_t) std::max (maxBytes, 0), file.get());
        position += (juce::int64) got;
        return (int) got;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        if (seekTo (file.get(), newPosition, SEEK_SET) != 0)
            return false;
        position = newPosition;
        return true;
    }

private:
    std::unique_ptr<std::FILE, FileCloser> file;
    juce::int64 length = 0;
    juce::int64 position = 0;
};
} // namespace

bool replaces (const fs::path& output, const fs::path& file)
{
    const auto replaced = identityOf (output);
    return replaced.has_value() && replaced == identityOf (file);
}

bool replacesStandardOutput (const fs::path& output)
{
    const auto replaced = identityOf (output);
    return replaced.has_value() && replaced == standardOutputIdentity();
}

juce::Result WavReader::open (const fs::path& file)
{
    name = shown (file);
    juce::String problem;
    const auto type = typeOf (file, problem);
    if (type == fs::file_type::none)
        return fail ("cannot open " + name + ": " + problem);
    if (type == fs::file_type::not_found)
        return fail ("cannot open " + name + ": no such file");
    if (type != fs::file_type::regular)
        return fail ("cannot open " + name + ": not a regular file");

    std::FILE* opened = openForReading (file);
    if (opened == nullptr)
        return fail ("cannot open " + name + ": " + describe (lastError()));
    stream = std::make_unique<FileInput> (opened);

    Layout layout;
    if (const auto result = walkChunks (*stream, name, layout); result.failed())
        return result;

    const auto& format = layout.format;
    const auto* sampleFormat = std::find_if (std::begin (readableFormats), std::end (readableFormats),
                                             [&format] (const SampleFormat& f) { return f.tag == format.tag && f.bits == format.bits; });
    if (sampleFormat == std::end (readableFormats))
        return fail (name + " holds " + describe (format) + "; tovin-host reads 8-, 16-, 24- or 32-bit integer or 32-bit float samples");
    if (format.channels < 1 || format.channels > 2)
        return fail (name + " has " + juce::String (format.channels) + " channels; tovin-host renders one or two");
    bytesPerSample = format.bits / 8;
    if (format.blockAlign != format.channels * bytesPerSample)
        return fail (name + " is damaged: it states " + juce::String (format.blockAlign) + " bytes per frame, its "
                     + juce::String (format.channels) + " channels of " + describe (format) + " take "
                     + juce::String (format.channels * bytesPerSample));

    decode = sampleFormat->decode;
    channels = format.channels;
    rate = format.sampleRate;
    claimedFrames = layout.dataBytes / format.blockAlign;
    frames = std::min (claimedFrames, (stream->getTotalLength() - layout.dataStart) / format.blockAlign);
    position = 0;
    if (! stream->setPosition (layout.dataStart))
        return fail ("cannot read " + name);
    return juce::Result::ok();
}

juce::Result WavReader::read (juce::AudioBuffer<float>& block, int numFrames)
{
    const int available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, frames - position);
    const int frameBytes = channels * bytesPerSample;
    bytes.resize ((size_t) (available * frameBytes)); // grows to one block, once
    if (available > 0 && stream->read (bytes.data(), (int) bytes.size()) != (int) bytes.size())
        return fail ("cannot read " + name + ": it no longer holds the samples it held");

    // Addressed per sample: with nothing read, bytes may hold no storage at all.
    for (int ch = 0; ch < channels; ++ch)
    {
        float* samples = block.getWritePointer (ch);
        for (int i = 0; i < available; ++i)
            samples[i] = decode (bytes.data() + i * frameBytes + ch * bytesPerSample);
        block.clear (ch, available, numFrames - available);
    }
    position += numFrames;
    return juce::Result::ok();
}

juce::MemoryBlock floatWavHeader (double sampleRate, int numChannels, juce::int64 numFrames, bool rf64)
{
    const int frameBytes = numChannels * (int) sizeof (float);
    const auto dataBytes = numFrames * frameBytes;
    const auto riffBytes = dataBytes + (rf64 ? rf64HeaderBytes : riffHeaderBytes);
    const auto rate = (juce::uint32) juce::roundToInt (sampleRate);

    juce::MemoryOutputStream header;
    header.write (rf64 ? "RF64" : "RIFF", 4);
    header.writeInt ((int) (rf64 ? sizeInDs64 : (juce::uint32) riffBytes));
    header.write ("WAVE", 4);
    if (rf64)
    {
        header.write ("ds64", 4);
        header.writeInt (28);
        header.writeInt64 (riffBytes);
        header.writeInt64 (dataBytes);
        header.writeInt64 (numFrames);
        header.writeInt (0); // no table of other chunk sizes
    }
    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort ((short) floatFormat);
    header.writeShort ((short) numChannels);
    header.writeInt ((int) rate);
    header.writeInt ((int) (rate * (juce::uint32) frameBytes));
    header.writeShort ((short) frameBytes);
    header.writeShort (32);
    header.write ("data", 4);
    header.writeInt ((int) (rf64 ? sizeInDs64 : (juce::uint32) dataBytes));
    return header.getMemoryBlock();
}

void WavWriter::RemovalOnSignal::arm (const fs::path& file)
{
    const auto& path = file.native();
    if (path.size() >= std::size (removalPath))
        return;
    removalArmed = false;
    std::copy (path.c_str(), path.c_str() + path.size() + 1, removalPath);
    removalArmed = true;

#if JUCE_WINDOWS
    static const bool installed = SetConsoleCtrlHandler (removeOnConsoleEvent, TRUE) != 0;
    juce::ignoreUnused (installed);
#else
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        // A signal the process was started ignoring stays ignored (nohup).
        struct sigaction previous {};
        if (sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction (signalNumber, &action, nullptr);
    }
#endif
}

WavWriter::RemovalOnSignal::~RemovalOnSignal()
{
    removalArmed = false;
}

WavWriter::MadeFile::~MadeFile()
{
    std::error_code ignored;
    if (! path.empty())
        fs::remove (path, ignored);
}

juce::Result WavWriter::failure (const juce::String& what) const
{
    return fail ("cannot write " + shown (target) + ": " + what);
}

juce::Result WavWriter::open (const fs::path& file, double sampleRate, int numChannels, juce::int64 numFrames)
{
    target = file;
    // Whatever is there: the system takes such a name as a folder's.
    if (! file.has_filename())
        return failure ("the name ends in \"/\", so it names a folder");
    juce::String problem;
    const auto type = typeOf (file, problem);
    if (type == fs::file_type::none)
        return failure (problem);
    if (type == fs::file_type::directory)
        return failure ("it is a folder");
    if (type != fs::file_type::not_found && type != fs::file_type::regular)
        return failure ("not a regular file (tovin-host writes only to files)");
    const auto followed = followLinks (file, problem);
    if (! followed.has_value())
        return failure (problem);
    replaced = *followed;
    if (type == fs::file_type::regular)
    {
        // A link in /proc/self/fd leads to what the process holds open, which may
        // have no name left (a deleted file): the name found must be that file's.
        if (identityOf (replaced) != identityOf (file))
            return failure ("the file it leads to has no name of its own to be replaced by");
        if (const auto why = whyNotWritable (replaced); why.isNotEmpty())
            return failure (why);
    }

    rate = sampleRate;
    channels = numChannels;
    writtenFrames = 0;
    rf64 = numFrames * numChannels * (juce::int64) sizeof (float) + riffHeaderBytes > (juce::int64) largestRiffSize;
    // A short temporary name beside the target, one not taken yet: one
    // derived from the target's name would pass the file name limit although
    // the target does not.
    const auto folder = replaced.parent_path();
    std::error_code error;
    for (int tries = 0; out == nullptr && tries < temporaryNameTries; ++tries)
    {
        const auto name = ".tovin-host-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp";
        const auto candidate = folder / name.toStdString();
        removal.arm (candidate);
        out.reset (createForWriting (candidate, error));
        if (out != nullptr)
            temporary.path = candidate;
        else if (error != std::errc::file_exists)
            break;
    }
    if (out == nullptr)
        return failure ("cannot make a temporary file in " + shown (folder) + ": " + describe (error));
#if ! JUCE_WINDOWS
    // A new file keeps the default owner and permissions.
    if (type == fs::file_type::regular)
        if (const auto why = keepOwnerAndMode (::fileno (out.get()), replaced); why.isNotEmpty())
            return failure (why);
#endif

    const auto header = floatWavHeader (rate, channels, numFrames, rf64);
    if (std::fwrite (header.getData(), 1, header.getSize(), out.get()) != header.getSize())
        return failure (std::strerror (errno));
    return juce::Result::ok();
}

juce::Result WavWriter::write (const juce::AudioBuffer<float>& block, int start, int numFrames)
{
    bytes.resize ((size_t) (numFrames * channels) * sizeof (float)); // grows to one block, once
    auto* stored = bytes.data();
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < channels; ++ch, stored += sizeof (float))
        {
            const float sample = block.getSample (ch, start + i);
            juce::uint32 bits;
            std::memcpy (&bits, &sample, sizeof (bits));
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (stored, &bits, sizeof (bits));
        }

    if (std::fwrite (bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        return failure (std::strerror (errno));
    writtenFrames += numFrames;
    return juce::Result::ok();
}

juce::Result WavWriter::finish()
{
    const auto header = floatWavHeader (rate, channels, writtenFrames, rf64);
    if (std::fseek (out.get(), 0, SEEK_SET) != 0 || std::fwrite (header.getData(), 1, header.getSize(), out.get()) != header.getSize()
        || std::fflush (out.get()) != 0)
        return failure (std::strerror (errno));
    if (std::fclose (out.release()) != 0)
        return failure (std::strerror (errno));
    std::error_code error;
    fs::rename (temporary.path, replaced, error);
    if (error)
        return failure ("cannot put the finished file in place: " + describe (error));
    temporary.path.clear();
    return juce::Result::ok();
}
} // namespace host

#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>
#include <string_view>

// Names and lines as a terminal shows them: what the tool prints stays one
// line that cannot move the cursor or change the colours, and shows a name's
// bytes as they are.
namespace host
{
// Bytes that are valid UTF-8 as they are, but control characters (C0, DEL
// and C1) as escapes (\n, \r, \t, else one \xHH per byte), and every byte
// outside valid UTF-8 sequences as \xHH: an overlong form, a surrogate, a
// code point past U+10FFFF or a cut sequence is never decoded.
std::string printable (std::string_view bytes);

// A path's bytes (on Windows, its UTF-16 as UTF-8) as printable shows them.
juce::String shown (const std::filesystem::path& path);
} // namespace host

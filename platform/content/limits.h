// Internal to the loader: what a content pack may hold and make. A pack is input that players
// edit: every number read is bounded, and so is what the symbols make once placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "../content.h"
#include "../text_field.h"

namespace he::pack {

// What the loader reads at most: a drawing, and a file of the pack.
constexpr size_t kMaxSvgBytes = 2u << 20;
constexpr size_t kMaxXmlBytes = 4u << 20;

// Ranges of the numbers the loader reads (positions and offsets in px).
constexpr double kMaxPosition = 1e5;
constexpr double kMaxScale = 1e3;
constexpr double kMaxRotation = 1e5;
constexpr int kMaxFrames = 100000;
constexpr double kMinStageSide = 16, kMaxStageSide = 8192;
constexpr double kMaxTextSide = 8192;
constexpr double kMaxTextSize = 1000;
// A text's length in characters, and characters times size (px, its length laid out on one line).
// As much as a text field ever lays out: a longer initial text would be cut on screen unseen.
constexpr std::uint64_t kMaxTextChars = kMaxShownChars;
constexpr double kMaxTextExtent = 100000;

// What one symbol can make: how deep its places nest (the symbol itself is level 1), and how many
// instances stand at once below it. The game's own pack stays far below both.
constexpr int kMaxNesting = 64;
constexpr std::uint64_t kMaxInstances = 100000;

// How long a sound may last, alone and all of them together (s). The mixer holds every sound
// decoded, in the device's format (at 44.1 kHz, 10 MiB a minute): 100 KB of a WAVE file at 1 Hz
// are hundreds of MiB decoded, and mono 4-bit ADPCM at 8 kHz 44 times its size. The game's own
// sounds last 20 s, and 30 s in all.
constexpr double kMaxSoundSeconds = 300;
constexpr double kMaxSoundsSeconds = 600;

// How long the RIFF WAVE file at `path` plays, in seconds, by its header and the length of its
// data (no more than the file holds), read without decoding anything: at least what the mixer
// makes of it. Negative when it is no WAVE file of a format the mixer knows (the mixer tells
// those); +infinity when its data is not found within kMaxWaveChunks chunks.
constexpr int kMaxWaveChunks = 1024;
double waveSeconds(const std::string& path);

// A number as messages show it ("1e+05" stays "100000").
std::string numText(double d);

// What is wrong with the length of text field `name` (laid out whole, however little of it the
// field shows: its characters, and its characters times its size), or "".
std::string textLengthProblem(const std::string& name, const TextDef& t);

// Throws ContentError for the first symbol, placed or not, that contains itself, nests more than
// kMaxNesting levels deep or makes more than kMaxInstances instances at once.
void checkNesting(const std::map<std::string, std::unique_ptr<SymbolDef>>& symbols);

}  // namespace he::pack

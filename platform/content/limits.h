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

// A number as messages show it ("1e+05" stays "100000").
std::string numText(double d);

// What is wrong with the length of text field `name` (laid out whole, however little of it the
// field shows: its characters, and its characters times its size), or "".
std::string textLengthProblem(const std::string& name, const TextDef& t);

// Throws ContentError for the first symbol, placed or not, that contains itself, nests more than
// kMaxNesting levels deep or makes more than kMaxInstances instances at once.
void checkNesting(const std::map<std::string, std::unique_ptr<SymbolDef>>& symbols);

}  // namespace he::pack

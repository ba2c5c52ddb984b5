// The loaded content pack: symbols with their timelines, drawings, text fields and sounds.
// Immutable once loaded; clips point into it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "geometry.h"

namespace he {

class Drawing;  // svg.h

// A fault in the content pack: where it is (line 0: the file or folder as a whole, and the
// message names no line) and what is wrong.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, int line, std::string what)
      : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                           what),
        file_(std::move(file)),
        line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

struct Placement {
  double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
};

enum class Ease { Linear, In, Out, InOut };
double applyEase(Ease e, double t);

struct TextDef {
  std::string text;
  bool input = false;
  double width = 100, height = 30;
  std::string font = "Lato";
  double size = 20;
  unsigned color = 0x000000;
  int align = 0;  // -1 left, 0 centre, 1 right
  bool bold = false;
  std::string restrict;  // allowed characters ("0-9" style ranges); empty = any
  int maxChars = 0;      // 0 = no limit
  int tabIndex = -1;
};

struct SymbolDef;

// One element of a keyframe: a drawing, a child instance, or a text field.
struct ElementDef {
  enum class Kind { Draw, Place, Text } kind = Kind::Draw;
  std::string name;                   // instance name (places, texts); may be empty for places
  const SymbolDef* symbol = nullptr;  // places
  std::string symbolName;             // places (resolved after all files are read)
  std::shared_ptr<Drawing> drawing;   // draws
  TextDef text;                       // texts
  Placement at;
  bool visible = true;
  std::optional<Rect> mask;  // in the parent's coordinates
  std::string file;
  int line = 0;
};

struct KeyDef {
  int frame = 1;
  bool tween = false;
  Ease ease = Ease::Linear;
  std::vector<ElementDef> elements;
  int line = 0;
};

struct LayerDef {
  std::string name;
  int depth = 0;
  int order = 0;  // load order, breaks depth ties
  std::vector<KeyDef> keys;

  // The key showing on `frame`, or nullptr (before the first key, or an empty key).
  const KeyDef* keyAt(int frame) const;
  // The key after `key` in this layer, or nullptr.
  const KeyDef* nextKey(const KeyDef* key) const;
};

struct SymbolDef {
  std::string name;
  int frames = 1;
  bool restStopped = false;
  std::optional<Rect> mask;           // in the symbol's own coordinates
  std::map<int, std::string> labels;  // frame -> label
  std::vector<LayerDef> layers;       // sorted by (depth, order) once loaded
  std::string file;
  int line = 0;

  // Frame of a label, or 0.
  int frameOf(const std::string& label) const;
  // Label standing exactly on `frame`, or "".
  std::string labelOn(int frame) const;
  // The latest label on or before `frame`, or "".
  std::string labelAtOrBefore(int frame) const;
};

struct SoundDef {
  std::string id;
  std::string path;
};

// A table of the pack: rows of named texts, for data the game reads itself (its winning route, the
// texts of its hints). Every row keeps its file and line for messages.
struct TableRow {
  std::vector<std::pair<std::string, std::string>> cells;  // in the order written
  std::string file;
  int line = 0;
  // The cell's text, or "" when the row has none of that name.
  const std::string& operator[](const std::string& name) const;
  bool has(const std::string& name) const;
};

struct StageDef {
  std::string root;
  std::shared_ptr<Drawing> icon;  // the application's icon (the window's), if given
  double width = 800, height = 480;
  double fps = 30;
};

class DrawingChecks;

// What earlier loads learnt of packs, kept between runs:
//  - the packs whose drawings have all passed librsvg's checks, known by their hash
//    (Library::packHash): such a pack is not checked again. A pack that changed has another hash
//    and is checked; a pack with a broken drawing is never told as passed;
//  - the size of each drawing read (by Drawing::contentHash: the same bytes), so that a drawing
//    read before is not measured again. Only sizes that were read are told. A drawing is checked
//    whatever its size is known for: what a memo tells comes from a file anyone may write.
class PackMemo {
 public:
  virtual ~PackMemo() = default;
  virtual bool seen(std::uint64_t packHash) = 0;
  virtual void passed(std::uint64_t packHash) = 0;
  // The area and whether it holds text, of a drawing read before; false when unknown.
  virtual bool sizeOf(std::uint64_t, Rect&, bool&) { return false; }
  // After a load that read sizes itself: every drawing's, by its hash.
  virtual void sized(const std::vector<std::shared_ptr<const Drawing>>&) {}
};

class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Waits for librsvg's checks of the drawings, when loadContent left them running, and throws
  // ContentError for the first drawing (in pack order) that librsvg refuses. Then, and on later
  // calls, nothing.
  void finishChecks();
  // A hash of every file the pack was read from, their paths in the folder and their bytes.
  std::uint64_t packHash() const { return packHash_; }

  const SymbolDef* symbol(const std::string& name) const;
  const SymbolDef& root() const { return *root_; }
  const StageDef& stage() const { return stage_; }
  const std::vector<SoundDef>& sounds() const { return sounds_; }
  // The rows of a `<table>`, or nullptr when the pack has no table of that name.
  const std::vector<TableRow>* table(const std::string& name) const;
  const std::map<std::string, std::unique_ptr<SymbolDef>>& symbols() const { return symbols_; }

  // What the game reads out of the pack once (its route, say), kept with the pack and gone with
  // it: the first call for a type makes it with `make`, later calls return that one.
  template <class T, class Make>
  const T& derived(Make make) const {
    std::lock_guard<std::mutex> lock(derivedMutex_);
    auto& slot = derived_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<const T>(make());
    return *static_cast<const T*>(slot.get());
  }

 private:
  friend class ContentLoader;
  std::map<std::string, std::unique_ptr<SymbolDef>> symbols_;
  std::vector<SoundDef> sounds_;
  std::map<std::string, std::vector<TableRow>> tables_;
  StageDef stage_;
  const SymbolDef* root_ = nullptr;
  std::unique_ptr<DrawingChecks> checks_;  // still running (deferred), or none
  std::shared_ptr<PackMemo> checked_;      // told when the checks have passed
  std::uint64_t packHash_ = 0;
  mutable std::mutex derivedMutex_;
  mutable std::map<std::type_index, std::shared_ptr<const void>> derived_;
};

// What a game reaches of a pack by name: a label of a symbol, or an instance path on one of its
// frames. The game hands its list to the hosts (GameBinding::contentNeeds), which check it once the
// pack is loaded, before the first frame.
struct ContentNeed {
  std::string symbol;
  std::string frame;    // a label of the symbol, or a frame number ("1")
  std::string path;     // instance names joined by dots, "" for the label alone: the first name
                        // stands on `frame`, each deeper one on some frame of its symbol
  bool text = false;    // the last name is a text field
  bool byName = false;  // the game makes the symbol by name (nothing places it)
};

// The first need the pack does not meet, as one line ("file:line: symbol ...: no ..."), or "".
// A need holds of a symbol the pack uses: its root and what that places, down every frame, and
// the symbols the game makes by name that the pack defines; a symbol the pack never shows needs
// nothing. One walk of the pack's symbols: nothing is drawn.
std::string firstUnmetNeed(const Library& lib, std::span<const ContentNeed> needs);

// Reads every *.xml under `contentDir`; sound files are looked up in `soundDir`.
// Throws ContentError on the first fault. With `deferDrawingChecks` librsvg's check of every
// drawing is still running when it returns (a host shows its first frame meanwhile) and
// Library::finishChecks() reports its outcome. A pack that `checked` has seen pass is not
// checked again, and one that passes is told to it.
std::unique_ptr<Library> loadContent(const std::string& contentDir, const std::string& soundDir,
                                     bool deferDrawingChecks = false,
                                     std::shared_ptr<PackMemo> checked = nullptr);

}  // namespace he

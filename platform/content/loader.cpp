// The content pack loader: reads every *.xml under the content folder (content/pack_files.h),
// checks each element and number (content/limits.h) and links the symbols together. The first
// fault stops loading with its file, line and what is wrong.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>

#include "../content.h"
#include "../content_hash.h"
#include "../files.h"
#include "../svg.h"
#include "drawing_checks.h"
#include "limits.h"
#include "pack_files.h"

namespace he {

using namespace pack;

// Turns the XML of a pack into a linked Library in two passes. While files are read, each element
// becomes a definition in lib_, its drawings are queued in checks_ and the pack's hash grows;
// names of symbols stay plain text, because a symbol may stand in a file read later. link() then
// joins the extra layers, counts frames and turns the names into pointers. The readers share doc_,
// folder_ and the layer counter, so files are read one at a time, and load() runs once per loader
// because it gives lib_ away.
class ContentLoader {
 public:
  ContentLoader(std::string contentDir, std::string soundDir)
      : pack_(std::move(contentDir)), soundDir_(std::move(soundDir)) {}

  // Runs the steps in an order that matters: the hash is complete only when every file has been
  // read, the memo is asked with that hash before any worker starts, and linking goes on beside
  // the workers. With deferChecks the caller gets the library before the drawings are known to be
  // good, so a fault in one is not thrown from here.
  std::unique_ptr<Library> load(bool deferChecks, std::shared_ptr<PackMemo> checked) {
    lib_ = std::make_unique<Library>();
    memo_ = checked.get();
    pack_.open();
    std::vector<fs::path> files = pack_.listFiles();
    if (files.empty()) throw ContentError(pack_.dir(), 0, "no .xml files in the content folder");
    for (const auto& f : files) readFile(f);
    lib_->packHash_ = packHash_.value();
    // A pack seen to pass before (the same files, byte for byte) is not checked again.
    if (checked && checked->seen(lib_->packHash_)) checks_.reset();
    // checks_ is null from here on when the memo knew the pack. Its queued drawings were dropped
    // unchecked, but link() still runs, since the pointers and frame counts have to be made on
    // every load.
    if (checks_) checks_->start();
    link();
    // One drawing that had to be measured is enough to hand over the whole of drawings_, not just
    // read_. Inline drawings are in neither, so they are measured at each load.
    if (checked && !read_.empty()) {  // sizes it had to read: all of the pack's, for the next load
      std::vector<std::shared_ptr<const Drawing>> all;
      for (const auto& [path, d] : drawings_) all.push_back(d);
      checked->sized(all);
    }
    // lib_ is a member, so a plain return would try to copy the unique_ptr; the move hands the
    // library over and leaves the loader empty.
    if (!checks_) return std::move(lib_);
    lib_->checked_ = std::move(checked);
    if (deferChecks) {
      lib_->checks_ = std::move(checks_);  // they go on; Library::finishChecks() waits
    } else {
      // finish() throws the first bad drawing, so passed() is reached only when all drawings and
      // the linking went through. The memo must not learn the hash earlier, or the next load would
      // skip the checks of a faulty pack.
      checks_->finish();
      if (lib_->checked_) lib_->checked_->passed(lib_->packHash_);
    }
    return std::move(lib_);
  }

 private:
  // The XML file being read, with the offset at which each of its lines begins, so that an offset
  // from the parser can be told as a line.
  struct Doc {
    std::string path;
    std::string text;
    std::vector<size_t> lineStarts;
    int lineOf(ptrdiff_t offset) const {
      if (offset < 0) return 0;
      auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<size_t>(offset));
      return static_cast<int>(it - lineStarts.begin());
    }
  };

  // Takes the place of the fault from doc_, so it serves only while the node's own file is being
  // read. link() runs after that and throws ContentError with the file and line stored in each
  // definition.
  [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) {
    throw ContentError(doc_.path, doc_.lineOf(n.offset_debug()), what);
  }

  // Stops at a misspelt attribute, which would otherwise go unnoticed and leave its default in
  // force.
  void allowAttrs(const pugi::xml_node& n, std::initializer_list<const char*> names) {
    for (auto a : n.attributes()) {
      bool ok = false;
      for (const char* nm : names) ok = ok || std::string(a.name()) == nm;
      if (!ok) fail(n, std::string("<") + n.name() + ">: unknown attribute \"" + a.name() + "\"");
    }
  }

  // An attribute that is there but empty counts as missing, so callers can rely on a text of at
  // least one character.
  std::string req(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a || std::string(a.value()).empty())
      fail(n, std::string("<") + n.name() + ">: missing attribute \"" + attr + "\"");
    return a.value();
  }

  // A number from lo to hi (both included).
  double num(const pugi::xml_node& n, const char* attr, double def, double lo, double hi) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(v.c_str(), &end);
    // A number too large for a double, such as 1e999, comes back from strtod as infinity with
    // ERANGE. It is let through to the range test, whose message fits it better, while a written
    // "inf" is refused as no number. ERANGE is also set for values too close to zero; those have a
    // size below 1 and are kept as they are.
    bool overflow = errno == ERANGE && std::abs(d) > 1;
    if (v.empty() || *end != '\0' || std::isnan(d) || (std::isinf(d) && !overflow))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a number: \"" +
                  v + "\"");
    // Written as a negated "inside" test. The default was returned above without coming here, so a
    // caller may pass a default outside lo to hi and has to deal with it.
    if (!(d >= lo && d <= hi))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be from " +
                  numText(lo) + " to " + numText(hi) + ", not \"" + v + "\"");
    return d;
  }

  // Reads through num(), so the value is already within lo and hi, both ints, and the cast cannot
  // overflow. "3.0" and "3e0" pass as 3; "3.5" fails.
  int integer(const pugi::xml_node& n, const char* attr, int def, int lo, int hi) {
    double d = num(n, attr, def, lo, hi);
    if (d != std::floor(d))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a whole number");
    return static_cast<int>(d);
  }

  // Accepts just the two lower-case words; "1", "True" and an empty value are faults, not false.
  bool boolean(const pugi::xml_node& n, const char* attr, bool def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v == "true") return true;
    if (v == "false") return false;
    fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be true or false");
  }

  // "x y w h": a corner within the range of positions, a size from 0 to that range.
  std::optional<Rect> rect(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a) return std::nullopt;
    std::istringstream in(a.value());
    Rect r;
    std::string rest;
    // The last read has to fail: "0 0 10 20" leaves nothing behind and passes, "0 0 10" lacks a
    // number and "0 0 10 20 5" has a word left over.
    bool ok = (in >> r.x >> r.y >> r.w >> r.h) && !(in >> rest);
    auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    if (!ok || !within(r.x, -kMaxPosition, kMaxPosition) ||
        !within(r.y, -kMaxPosition, kMaxPosition) || !within(r.w, 0, kMaxPosition) ||
        !within(r.h, 0, kMaxPosition))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr +
                  "\" must be \"x y w h\" (x and y from " + numText(-kMaxPosition) + " to " +
                  numText(kMaxPosition) + ", w and h from 0 to " + numText(kMaxPosition) +
                  "), not \"" + a.value() + "\"");
    return r;
  }

  // Sets doc_ before parsing, because every message after this point looks up its line there. doc_
  // keeps its own text and load_buffer parses a copy, so the offsets of the nodes match
  // lineStarts.
  void readFile(const fs::path& path) {
    fs::path real;
    std::string why, text;
    if (!pack_.resolve(path, real, why))
      throw ContentError(pack_.rel(path), 0, why == "not found" ? "cannot read: " + why : why);
    if (std::string err = readCapped(real.string(), kMaxXmlBytes, text); !err.empty())
      throw ContentError(pack_.rel(path), 0, err);
    doc_ = Doc{pack_.rel(path), std::move(text), {0}};
    // Path and content both go in, so renaming a file changes the pack's hash as much as editing
    // it. The drawings a file names are added after it, as they are met.
    packHash_.add(doc_.path).add(ContentHash::of(doc_.text));
    for (size_t i = 0; i < doc_.text.size(); ++i)
      if (doc_.text[i] == '\n') doc_.lineStarts.push_back(i + 1);
    // Drawings are named relative to the folder of the XML file that mentions them, not to the
    // content folder.
    folder_ = path.parent_path();

    // The nodes live as long as this document, which ends with the function; whatever is needed
    // later is copied into definitions. The extra parse flag keeps a blank that is an element's
    // whole content, so a text of one space does not become empty.
    pugi::xml_document xml;
    auto res = xml.load_buffer(doc_.text.data(), doc_.text.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!res)
      throw ContentError(doc_.path, doc_.lineOf(res.offset),
                         std::string("bad XML: ") + res.description());
    auto top = xml.document_element();
    if (std::string(top.name()) != "content") fail(top, "the top element must be <content>");
    allowAttrs(top, {});
    for (auto n : top.children()) {
      if (n.type() != pugi::node_element) continue;
      std::string nm = n.name();
      if (nm == "stage")
        readStage(n);
      else if (nm == "symbol")
        readSymbol(n);
      else if (nm == "layers")
        readExtraLayers(n);
      else if (nm == "sound")
        readSound(n);
      else if (nm == "table")
        readTable(n);
      else
        fail(n, "unknown element <" + nm + ">");
    }
  }

  // stageFile_ also tells whether a stage has been seen: link() refuses a pack where it is still
  // empty. The root is kept by name until then.
  void readStage(const pugi::xml_node& n) {
    allowAttrs(n, {"root", "width", "height", "fps", "icon"});
    if (!stageFile_.empty()) fail(n, "a second <stage> (the first is in " + stageFile_ + ")");
    stageFile_ = doc_.path;
    stageLine_ = doc_.lineOf(n.offset_debug());
    lib_->stage_.root = req(n, "root");
    lib_->stage_.width = num(n, "width", 800, kMinStageSide, kMaxStageSide);
    lib_->stage_.height = num(n, "height", 480, kMinStageSide, kMaxStageSide);
    lib_->stage_.fps = num(n, "fps", 30, 1, 240);
    if (n.attribute("icon")) lib_->stage_.icon = loadDrawing(n, req(n, "icon"));
  }

  void readSound(const pugi::xml_node& n) {
    allowAttrs(n, {"id", "file"});
    SoundDef s{req(n, "id"), (fs::path(soundDir_) / req(n, "file")).string()};
    for (const auto& o : lib_->sounds_)
      if (o.id == s.id) fail(n, "duplicate sound \"" + s.id + "\"");
    // Sounds come from the sound folder only, as regular files.
    std::error_code ec;
    // Both paths are resolved before they are compared, so "..", a link or an absolute file name
    // is judged by where it really leads. When the folder itself cannot be resolved, ec stays set
    // and the sound is reported as having no file.
    fs::path folder = fs::canonical(soundDir_, ec);
    fs::path real = ec ? fs::path() : fs::canonical(s.path, ec);
    if (ec || !fs::is_regular_file(real, ec)) fail(n, "sound \"" + s.id + "\": no file " + s.path);
    if (!inside(folder, real))
      fail(n, "sound \"" + s.id + "\": " + s.path + " is outside the sound folder");
    // Its length by its header: what the mixer will hold of it decoded (a file that is no WAVE
    // sound the mixer tells of itself).
    const double seconds = waveSeconds(real.string());
    // Asked before the length limit, because infinity here stands for data that was not found and
    // would otherwise be told as a sound lasting "inf" seconds.
    if (std::isinf(seconds))
      fail(n, "sound \"" + s.id + "\": " + s.path + " has no data in its first " +
                  std::to_string(kMaxWaveChunks) + " chunks");
    if (seconds > kMaxSoundSeconds)
      fail(n, "sound \"" + s.id + "\": " + s.path + " lasts " + numText(std::round(seconds)) +
                  " s; a sound lasts at most " + numText(kMaxSoundSeconds) + " s");
    // A negative length means the header could not be used, and counts as 0 so that it does not
    // lower the sum. Two sounds of 300 s make exactly 600 s and pass; any further sound of
    // measured length fails.
    soundSeconds_ += std::max(seconds, 0.0);
    if (soundSeconds_ > kMaxSoundsSeconds)
      fail(n, "sound \"" + s.id + "\": the sounds last more than " + numText(kMaxSoundsSeconds) +
                  " s in all");
    lib_->sounds_.push_back(std::move(s));
  }

  // <table name>: rows of cells, each <row> one attribute a cell. A table is written in one file.
  void readTable(const pugi::xml_node& n) {
    allowAttrs(n, {"name"});
    const std::string name = req(n, "name");
    if (lib_->tables_.count(name)) fail(n, "duplicate table \"" + name + "\"");
    auto& rows = lib_->tables_[name];
    for (auto r : n.children()) {
      if (r.type() != pugi::node_element) continue;
      if (std::string(r.name()) != "row")
        fail(r, "table \"" + name + "\" holds only <row> elements");
      TableRow row;
      row.file = doc_.path;
      row.line = doc_.lineOf(r.offset_debug());
      for (auto a : r.attributes()) row.cells.emplace_back(a.name(), a.value());
      rows.push_back(std::move(row));
    }
  }

  // A drawing file: inside the content folder (links are followed and must stay inside), a regular
  // file of at most kMaxSvgBytes. One file is one drawing however often it is named.
  std::shared_ptr<Drawing> loadDrawing(const pugi::xml_node& n, const std::string& src) {
    fs::path p = folder_ / src;
    fs::path real;
    std::string why, data;
    if (!pack_.resolve(p, real, why)) {
      if (why == "not found") fail(n, "drawing \"" + src + "\" not found (" + pack_.rel(p) + ")");
      fail(n, "drawing \"" + src + "\": " + why + " (" + pack_.rel(p) + ")");
    }
    std::string key = real.string();
    // The key is the resolved path, so two spellings of one file share a drawing. Returning here
    // also keeps the file from being hashed, added to packHash_ or queued for its check a second
    // time.
    if (auto it = drawings_.find(key); it != drawings_.end()) return it->second;
    if (std::string err = readCapped(real.string(), kMaxSvgBytes, data); !err.empty())
      fail(n, "drawing \"" + src + "\": " + pack_.rel(p) + " " + err);
    try {
      // A drawing of the very same bytes read before (the memo's) is checked as any other and
      // only not measured. The bytes are hashed once, for the memo and the drawing.
      std::uint64_t hash = ContentHash::of(data);
      Rect known;
      bool text = false;
      // On a hit, known and text are filled in by the memo and take the place of measuring. On a
      // miss the drawing goes into read_, which is what makes load() pass the sizes on.
      bool was = memo_ && memo_->sizeOf(hash, known, text);
      auto d = was ? Drawing::fromKnownSize(std::move(data), pack_.rel(p), hash, known, text)
                   : Drawing::fromData(std::move(data), pack_.rel(p), hash);
      if (!was) read_.push_back(d);
      packHash_.add(d->source()).add(d->contentHash());
      drawings_[key] = d;
      // Needs checks_ to be set, which holds throughout reading: load() drops or gives it away
      // only afterwards. The place stored is that of the element first naming the file, so a bad
      // drawing is reported there.
      checks_->add(d, doc_.path, doc_.lineOf(n.offset_debug()));
      return d;
    } catch (const std::runtime_error& e) {
      // A fault in making the drawing arrives without a place in the XML; it is thrown again with
      // the line of the element that names it.
      fail(n, e.what());
    }
  }

  // The drawing is written back to text from the parsed nodes. It is not added to packHash_,
  // because its source is part of the XML text already hashed, and it is not shared: the same
  // markup twice makes two drawings.
  std::shared_ptr<Drawing> inlineDrawing(const pugi::xml_node& n, const pugi::xml_node& svg) {
    std::ostringstream out;
    svg.print(out, "", pugi::format_raw);
    std::string text = out.str();
    if (text.size() > kMaxSvgBytes)
      fail(n, "the inline <svg> is larger than " + std::to_string(kMaxSvgBytes >> 20) + " MiB");
    // The node is named svg and printed raw, so the text begins with "<svg" and position 4 is just
    // after the name. The namespace is needed because a drawing inside a pack's XML may leave it
    // out, while an SVG document of its own must declare it.
    if (text.find("xmlns=") == std::string::npos)
      text.insert(4, " xmlns=\"http://www.w3.org/2000/svg\"");
    try {
      auto d = Drawing::fromData(text,
                                 doc_.path + ":" + std::to_string(doc_.lineOf(svg.offset_debug())));
      checks_->add(d, doc_.path, doc_.lineOf(n.offset_debug()));
      return d;
    } catch (const std::runtime_error& e) {
      fail(n, e.what());
    }
  }

  // With no attributes this is the identity: no offset, scale 1, no rotation, fully opaque.
  // Negative scales are allowed and mirror.
  Placement placement(const pugi::xml_node& n) {
    Placement p;
    p.x = num(n, "x", 0, -kMaxPosition, kMaxPosition);
    p.y = num(n, "y", 0, -kMaxPosition, kMaxPosition);
    p.scaleX = num(n, "scaleX", 1, -kMaxScale, kMaxScale);
    p.scaleY = num(n, "scaleY", 1, -kMaxScale, kMaxScale);
    p.rotation = num(n, "rotation", 0, -kMaxRotation, kMaxRotation);
    p.alpha = num(n, "alpha", 1, 0, 1);
    return p;
  }

  unsigned colour(const pugi::xml_node& n, const char* attr, unsigned def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v.size() != 7 || v[0] != '#' ||
        v.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be #rrggbb");
    // The test above leaves exactly six hex digits, so stoul can neither throw nor exceed
    // 0xffffff. "#ff8000" gives 0xff8000, red in the highest byte.
    return static_cast<unsigned>(std::stoul(v.substr(1), nullptr, 16));
  }

  // Reads one child of a key. The element carries its own file and line, since some of its faults
  // are found only in link() or checkNesting(), when doc_ has moved on. The symbol name is used
  // for messages alone.
  ElementDef readElement(const pugi::xml_node& n, const std::string& symbol) {
    ElementDef e;
    e.file = doc_.path;
    e.line = doc_.lineOf(n.offset_debug());
    std::string nm = n.name();
    if (nm == "draw") {
      allowAttrs(n, {"src", "x", "y", "scaleX", "scaleY", "rotation", "alpha"});
      e.kind = ElementDef::Kind::Draw;
      e.at = placement(n);
      auto svg = n.child("svg");
      if (n.attribute("src") && svg) fail(n, "<draw> has both src and an inline <svg>");
      if (n.attribute("src"))
        e.drawing = loadDrawing(n, req(n, "src"));
      else if (svg)
        e.drawing = inlineDrawing(n, svg);
      else
        fail(n, "<draw> needs src or an inline <svg>");
    } else if (nm == "place") {
      allowAttrs(n, {"name", "symbol", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible",
                     "mask"});
      e.kind = ElementDef::Kind::Place;
      e.name = n.attribute("name").value();
      // Only the name is stored; e.symbol is set in link(), when the symbols of all files are
      // known.
      e.symbolName = req(n, "symbol");
      e.at = placement(n);
      e.visible = boolean(n, "visible", true);
      e.mask = rect(n, "mask");
    } else if (nm == "text") {
      allowAttrs(n, {"name", "kind", "x", "y", "width", "height", "font", "size", "color", "align",
                     "bold", "restrict", "maxChars", "tabIndex", "visible", "alpha"});
      e.kind = ElementDef::Kind::Text;
      e.name = req(n, "name");
      e.at.x = num(n, "x", 0, -kMaxPosition, kMaxPosition);
      e.at.y = num(n, "y", 0, -kMaxPosition, kMaxPosition);
      e.at.alpha = num(n, "alpha", 1, 0, 1);
      e.visible = boolean(n, "visible", true);
      TextDef& t = e.text;
      t.text = n.text().get();
      std::string kind = n.attribute("kind") ? n.attribute("kind").value() : "dynamic";
      if (kind != "dynamic" && kind != "input") fail(n, "<text>: kind must be dynamic or input");
      t.input = kind == "input";
      t.width = num(n, "width", 100, 1, kMaxTextSide);
      t.height = num(n, "height", 30, 1, kMaxTextSide);
      t.font = n.attribute("font") ? n.attribute("font").value() : "Lato";
      t.size = num(n, "size", 20, 1, kMaxTextSize);
      // Has to come after both the text and the size are read, as it multiplies them. At size 20,
      // 5000 characters make exactly 100000 px and pass that limit, and 5001 do not.
      if (std::string why = textLengthProblem(e.name, t); !why.empty()) fail(n, why);
      t.color = colour(n, "color", 0x000000);
      std::string align = n.attribute("align") ? n.attribute("align").value() : "center";
      if (align == "left")
        t.align = -1;
      else if (align == "center")
        t.align = 0;
      else if (align == "right")
        t.align = 1;
      else
        fail(n, "<text>: align must be left, center or right");
      t.bold = boolean(n, "bold", false);
      t.restrict = n.attribute("restrict").value();
      t.maxChars = integer(n, "maxChars", 0, 0, 100000);
      t.tabIndex = integer(n, "tabIndex", -1, -1, 100000);
    } else {
      fail(n, "symbol \"" + symbol + "\": unknown element <" + nm + "> in a <key>");
    }
    return e;
  }

  void readLayer(const pugi::xml_node& n, SymbolDef& s) {
    allowAttrs(n, {"name", "depth"});
    LayerDef layer;
    layer.name = n.attribute("name").value();
    layer.depth = integer(n, "depth", 0, -100000, 100000);
    // The counter runs through the whole pack, not per symbol, so layers that reach one symbol
    // from several files can still be put in the order they were read.
    layer.order = layerOrder_++;
    for (auto k : n.children()) {
      if (k.type() != pugi::node_element) continue;
      if (std::string(k.name()) != "key")
        fail(k, "a <layer> holds only <key> elements, not <" + std::string(k.name()) + ">");
      allowAttrs(k, {"frame", "tween", "ease"});
      KeyDef key;
      key.line = doc_.lineOf(k.offset_debug());
      // Asked separately because integer() returns its default unchecked: without this a missing
      // frame would come through as 0, below the first frame.
      if (!k.attribute("frame"))
        fail(k, "symbol \"" + s.name + "\": <key> needs a frame of 1 or more");
      key.frame = integer(k, "frame", 0, 1, kMaxFrames);
      // Keys must rise strictly within a layer: 1, 5, 9 passes, while 1, 5, 5 and 1, 9, 5 fail. So
      // each frame has at most one key in a layer and the vector needs no sorting.
      if (!layer.keys.empty() && key.frame <= layer.keys.back().frame)
        fail(k, "symbol \"" + s.name + "\", layer \"" + layer.name + "\": key frame " +
                    std::to_string(key.frame) + " is not after the key before it");
      std::string tw = k.attribute("tween").value();
      if (!tw.empty() && tw != "motion" && tw != "none")
        fail(k, "<key>: tween must be motion or none");
      key.tween = tw == "motion";
      std::string ease = k.attribute("ease") ? k.attribute("ease").value() : "linear";
      if (ease == "linear")
        key.ease = Ease::Linear;
      else if (ease == "in")
        key.ease = Ease::In;
      else if (ease == "out")
        key.ease = Ease::Out;
      else if (ease == "inout")
        key.ease = Ease::InOut;
      else
        fail(k, "<key>: ease must be linear, in, out or inout");
      for (auto e : k.children())
        if (e.type() == pugi::node_element) key.elements.push_back(readElement(e, s.name));
      layer.keys.push_back(std::move(key));
    }
    s.layers.push_back(std::move(layer));
  }

  void readSymbol(const pugi::xml_node& n) {
    allowAttrs(n, {"name", "frames", "rest", "src", "mask"});
    auto s = std::make_unique<SymbolDef>();
    s->name = req(n, "name");
    s->file = doc_.path;
    s->line = doc_.lineOf(n.offset_debug());
    if (lib_->symbols_.count(s->name))
      fail(n, "duplicate symbol \"" + s->name + "\" (first in " + lib_->symbols_[s->name]->file +
                  ":" + std::to_string(lib_->symbols_[s->name]->line) + ")");
    // 0 stands for "not given", which cannot clash with a written value as those start at 1.
    // Whether the number is large enough is left to link(), since extra layers may still bring
    // later keys.
    explicitFrames_[s->name] = n.attribute("frames") ? integer(n, "frames", 1, 1, kMaxFrames) : 0;
    std::string rest = n.attribute("rest").value();
    if (!rest.empty() && rest != "stop" && rest != "play")
      fail(n, "<symbol>: rest must be stop or play");
    s->restStopped = rest == "stop";
    s->mask = rect(n, "mask");
    // A src on the symbol is short for a layer with one key on frame 1 holding that drawing. It
    // takes its order number before the symbol's own layer elements, so it comes ahead of them at
    // equal depth.
    if (n.attribute("src")) {
      LayerDef layer;
      layer.order = layerOrder_++;
      KeyDef key;
      key.frame = 1;
      ElementDef e;
      e.kind = ElementDef::Kind::Draw;
      e.drawing = loadDrawing(n, req(n, "src"));
      e.file = doc_.path;
      e.line = s->line;
      key.elements.push_back(std::move(e));
      layer.keys.push_back(std::move(key));
      s->layers.push_back(std::move(layer));
    }
    for (auto c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      std::string nm = c.name();
      if (nm == "label") {
        allowAttrs(c, {"frame", "name"});
        std::string l = req(c, "name");
        if (!c.attribute("frame"))
          fail(c, "symbol \"" + s->name + "\": label \"" + l + "\" needs a frame of 1 or more");
        int f = integer(c, "frame", 0, 1, kMaxFrames);
        // Labels are unique both ways: a name stands for one frame, and a frame holds one name,
        // because the map is keyed by frame.
        if (s->frameOf(l)) fail(c, "symbol \"" + s->name + "\": duplicate label \"" + l + "\"");
        if (s->labels.count(f))
          fail(c,
               "symbol \"" + s->name + "\": frame " + std::to_string(f) + " already has a label");
        s->labels[f] = l;
      } else if (nm == "layer") {
        readLayer(c, *s);
      } else {
        fail(c, "symbol \"" + s->name + "\": unknown element <" + nm + ">");
      }
    }
    // std::move is only a cast; the pointer is taken inside the assignment, after s->name has been
    // read for the key. The symbol is stored last, so a fault above leaves no half-read one in the
    // library.
    lib_->symbols_[s->name] = std::move(s);
  }

  // The symbol may not have been read yet, so the layers wait in pending_. readLayer() wants a
  // SymbolDef to fill, and tmp serves as one, named after the target so that messages name the
  // right symbol.
  void readExtraLayers(const pugi::xml_node& n) {
    allowAttrs(n, {"symbol"});
    pending_.push_back({req(n, "symbol"), doc_.path, doc_.lineOf(n.offset_debug()), {}});
    SymbolDef tmp;
    tmp.name = pending_.back().symbol;
    for (auto c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      if (std::string(c.name()) != "layer") fail(c, "<layers> holds only <layer> elements");
      readLayer(c, tmp);
    }
    pending_.back().layers = std::move(tmp.layers);
  }

  // Needs all files read. Extra layers are joined first, so that their keys count in the sorting,
  // the frame totals and the links made below.
  void link() {
    if (stageFile_.empty())
      throw ContentError(pack_.dir(), 0, "no <stage> element in the content pack");
    for (auto& p : pending_) {
      auto it = lib_->symbols_.find(p.symbol);
      if (it == lib_->symbols_.end())
        throw ContentError(p.file, p.line, "<layers> for unknown symbol \"" + p.symbol + "\"");
      for (auto& l : p.layers) it->second->layers.push_back(std::move(l));
    }
    for (auto& [name, s] : lib_->symbols_) {
      // Lower depth comes first, and equal depths keep the order of reading. Layers with depth and
      // order (0, 7), (0, 2) and (-1, 9) end up as (-1, 9), (0, 2), (0, 7).
      std::stable_sort(s->layers.begin(), s->layers.end(),
                       [](const LayerDef& a, const LayerDef& b) {
                         return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
                       });
      // The last frame that a key or label uses, at least 1 even for an empty symbol. With keys on
      // 1 and 10 and a label on 24 it is 24: no frames attribute gives 24 frames, frames of 30
      // stands, and 20 is a fault.
      int last = 1;
      for (const auto& [f, l] : s->labels) last = std::max(last, f);
      for (const auto& layer : s->layers)
        for (const auto& k : layer.keys) last = std::max(last, k.frame);
      int given = explicitFrames_[name];
      if (given) {
        if (given < last)
          throw ContentError(s->file, s->line,
                             "symbol \"" + name + "\" has " + std::to_string(given) +
                                 " frames but a key or label on frame " + std::to_string(last));
        s->frames = given;
      } else {
        s->frames = last;
      }
      for (auto& layer : s->layers)
        for (auto& k : layer.keys)
          for (auto& e : k.elements) {
            if (e.kind != ElementDef::Kind::Place) continue;
            // A plain pointer to a symbol that the library owns, so it is valid only as long as
            // the library keeps that symbol.
            e.symbol = lib_->symbol(e.symbolName);
            if (!e.symbol)
              throw ContentError(e.file, e.line,
                                 "symbol \"" + name + "\": no symbol \"" + e.symbolName +
                                     "\" (placed as \"" + e.name + "\")");
          }
    }
    lib_->root_ = lib_->symbol(lib_->stage_.root);
    if (!lib_->root_)
      throw ContentError(stageFile_, stageLine_,
                         "<stage>: no root symbol \"" + lib_->stage_.root + "\"");
    // Must come last: it follows e.symbol of every place without testing for null, which the loop
    // above has ensured.
    checkNesting(lib_->symbols_);
  }

  // Layers read for a symbol by name, with the place of their element, for the fault raised when
  // no such symbol turns up.
  struct PendingLayers {
    std::string symbol, file;
    int line;
    std::vector<LayerDef> layers;
  };

  PackFolder pack_;
  std::string soundDir_;
  double soundSeconds_ = 0;  // of the sounds read so far
  std::unique_ptr<Library> lib_;
  Doc doc_;
  fs::path folder_;
  std::string stageFile_;
  int stageLine_ = 0;
  int layerOrder_ = 0;
  std::map<std::string, int> explicitFrames_;
  std::map<std::string, std::shared_ptr<Drawing>> drawings_;  // by resolved path
  ContentHash packHash_;  // of every file read, in the order read
  // Borrowed from the shared pointer that load() holds; null when the caller gave no memo, and
  // then every drawing is measured.
  PackMemo* memo_ = nullptr;
  std::vector<std::shared_ptr<const Drawing>> read_;  // drawings whose size was read, not known
  std::unique_ptr<DrawingChecks> checks_ =
      std::make_unique<DrawingChecks>();  // last: its workers stop first
  std::vector<PendingLayers> pending_;
};

// The loader is a temporary and is gone when this returns. Deferred checks survive it because
// load() has moved them into the library.
std::unique_ptr<Library> loadContent(const std::string& contentDir, const std::string& soundDir,
                                     bool deferDrawingChecks, std::shared_ptr<PackMemo> checked) {
  return ContentLoader(contentDir, soundDir).load(deferDrawingChecks, std::move(checked));
}

}  // namespace he

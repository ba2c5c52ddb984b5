// The content pack loader: reads every *.xml under the content folder, checks it and links the
// symbols together. The first fault stops loading with its file, line and what is wrong.
#include "content.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "svg.h"

namespace fs = std::filesystem;

namespace he {

double applyEase(Ease e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Ease::Linear: return t;
    case Ease::In: return t * t;
    case Ease::Out: return 1 - (1 - t) * (1 - t);
    case Ease::InOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

const KeyDef* LayerDef::keyAt(int frame) const {
  const KeyDef* found = nullptr;
  for (const auto& k : keys) {
    if (k.frame > frame) break;
    found = &k;
  }
  if (found && found->elements.empty()) return nullptr;
  return found;
}

const KeyDef* LayerDef::nextKey(const KeyDef* key) const {
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    if (&keys[i] == key) return &keys[i + 1];
  return nullptr;
}

int SymbolDef::frameOf(const std::string& label) const {
  for (const auto& [f, l] : labels)
    if (l == label) return f;
  return 0;
}

std::string SymbolDef::labelOn(int frame) const {
  auto it = labels.find(frame);
  return it == labels.end() ? std::string() : it->second;
}

std::string SymbolDef::labelAtOrBefore(int frame) const {
  std::string out;
  for (const auto& [f, l] : labels) {
    if (f > frame) break;
    out = l;
  }
  return out;
}

const SymbolDef* Library::symbol(const std::string& name) const {
  auto it = symbols_.find(name);
  return it == symbols_.end() ? nullptr : it->second.get();
}

class ContentLoader {
 public:
  ContentLoader(std::string contentDir, std::string soundDir)
      : dir_(std::move(contentDir)), soundDir_(std::move(soundDir)) {}

  std::unique_ptr<Library> load() {
    lib_ = std::make_unique<Library>();
    if (!fs::is_directory(dir_)) throw ContentError(dir_, 0, "content folder not found");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file() && e.path().extension() == ".xml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw ContentError(dir_, 0, "no .xml files in the content folder");
    for (const auto& f : files) readFile(f);
    link();
    return std::move(lib_);
  }

 private:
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

  [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) {
    throw ContentError(doc_.path, doc_.lineOf(n.offset_debug()), what);
  }

  // A path as messages show it: from the content folder's parent ("content/shell/shell.xml").
  // Lexical only: the loader touches the disk just to read what it loads.
  std::string rel(const fs::path& p) const {
    fs::path base = fs::path(dir_).lexically_normal().parent_path();
    fs::path r = p.lexically_normal().lexically_relative(base);
    return r.empty() ? p.string() : r.string();
  }

  void allowAttrs(const pugi::xml_node& n, std::initializer_list<const char*> names) {
    for (auto a : n.attributes()) {
      bool ok = false;
      for (const char* nm : names) ok = ok || std::string(a.name()) == nm;
      if (!ok) fail(n, std::string("<") + n.name() + ">: unknown attribute \"" + a.name() + "\"");
    }
  }

  std::string req(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a || std::string(a.value()).empty())
      fail(n, std::string("<") + n.name() + ">: missing attribute \"" + attr + "\"");
    return a.value();
  }

  double num(const pugi::xml_node& n, const char* attr, double def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !std::isfinite(d))
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a number: \"" + v + "\"");
    return d;
  }

  int integer(const pugi::xml_node& n, const char* attr, int def) {
    double d = num(n, attr, def);
    if (d != std::floor(d) || std::abs(d) > 1e6)
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" is not a whole number");
    return static_cast<int>(d);
  }

  bool boolean(const pugi::xml_node& n, const char* attr, bool def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v == "true") return true;
    if (v == "false") return false;
    fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be true or false");
  }

  std::optional<Rect> rect(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a) return std::nullopt;
    std::istringstream in(a.value());
    Rect r;
    if (!(in >> r.x >> r.y >> r.w >> r.h) || r.w < 0 || r.h < 0)
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be \"x y w h\"");
    return r;
  }

  void readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    doc_ = Doc{rel(path), ss.str(), {0}};
    for (size_t i = 0; i < doc_.text.size(); ++i)
      if (doc_.text[i] == '\n') doc_.lineStarts.push_back(i + 1);
    folder_ = path.parent_path();

    pugi::xml_document xml;
    auto res = xml.load_buffer(doc_.text.data(), doc_.text.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!res) throw ContentError(doc_.path, doc_.lineOf(res.offset), std::string("bad XML: ") + res.description());
    auto top = xml.document_element();
    if (std::string(top.name()) != "content") fail(top, "the top element must be <content>");
    allowAttrs(top, {});
    for (auto n : top.children()) {
      if (n.type() != pugi::node_element) continue;
      std::string nm = n.name();
      if (nm == "stage") readStage(n);
      else if (nm == "symbol") readSymbol(n);
      else if (nm == "layers") readExtraLayers(n);
      else if (nm == "sound") readSound(n);
      else fail(n, "unknown element <" + nm + ">");
    }
  }

  void readStage(const pugi::xml_node& n) {
    allowAttrs(n, {"root", "width", "height", "fps", "icon"});
    if (!stageFile_.empty()) fail(n, "a second <stage> (the first is in " + stageFile_ + ")");
    stageFile_ = doc_.path;
    stageLine_ = doc_.lineOf(n.offset_debug());
    lib_->stage_.root = req(n, "root");
    lib_->stage_.width = num(n, "width", 800);
    lib_->stage_.height = num(n, "height", 480);
    lib_->stage_.fps = num(n, "fps", 30);
    if (n.attribute("icon")) lib_->stage_.icon = loadDrawing(n, req(n, "icon"));
    if (lib_->stage_.width <= 0 || lib_->stage_.height <= 0 || lib_->stage_.fps <= 0 || lib_->stage_.fps > 240)
      fail(n, "<stage>: width, height and fps must be positive (fps at most 240)");
  }

  void readSound(const pugi::xml_node& n) {
    allowAttrs(n, {"id", "file"});
    SoundDef s{req(n, "id"), (fs::path(soundDir_) / req(n, "file")).string()};
    for (const auto& o : lib_->sounds_)
      if (o.id == s.id) fail(n, "duplicate sound \"" + s.id + "\"");
    if (!fs::is_regular_file(s.path)) fail(n, "sound \"" + s.id + "\": no file " + s.path);
    lib_->sounds_.push_back(std::move(s));
  }

  std::shared_ptr<Drawing> loadDrawing(const pugi::xml_node& n, const std::string& src) {
    fs::path p = folder_ / src;
    std::string key = p.lexically_normal().string();
    if (auto it = drawings_.find(key); it != drawings_.end()) return it->second;
    std::ifstream in(p, std::ios::binary);
    if (!in) fail(n, "drawing \"" + src + "\" not found (" + rel(p) + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      auto d = Drawing::fromData(ss.str(), rel(p));
      drawings_[key] = d;
      return d;
    } catch (const std::runtime_error& e) {
      fail(n, e.what());
    }
  }

  std::shared_ptr<Drawing> inlineDrawing(const pugi::xml_node& n, const pugi::xml_node& svg) {
    std::ostringstream out;
    svg.print(out, "", pugi::format_raw);
    std::string text = out.str();
    if (text.find("xmlns=") == std::string::npos)
      text.insert(4, " xmlns=\"http://www.w3.org/2000/svg\"");
    try {
      return Drawing::fromData(text, doc_.path + ":" + std::to_string(doc_.lineOf(svg.offset_debug())));
    } catch (const std::runtime_error& e) {
      fail(n, e.what());
    }
  }

  Placement placement(const pugi::xml_node& n) {
    Placement p;
    p.x = num(n, "x", 0);
    p.y = num(n, "y", 0);
    p.scaleX = num(n, "scaleX", 1);
    p.scaleY = num(n, "scaleY", 1);
    p.rotation = num(n, "rotation", 0);
    p.alpha = num(n, "alpha", 1);
    return p;
  }

  unsigned colour(const pugi::xml_node& n, const char* attr, unsigned def) {
    auto a = n.attribute(attr);
    if (!a) return def;
    std::string v = a.value();
    if (v.size() != 7 || v[0] != '#' || v.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      fail(n, std::string("<") + n.name() + ">: attribute \"" + attr + "\" must be #rrggbb");
    return static_cast<unsigned>(std::stoul(v.substr(1), nullptr, 16));
  }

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
      if (n.attribute("src")) e.drawing = loadDrawing(n, req(n, "src"));
      else if (svg) e.drawing = inlineDrawing(n, svg);
      else fail(n, "<draw> needs src or an inline <svg>");
    } else if (nm == "place") {
      allowAttrs(n, {"name", "symbol", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "mask"});
      e.kind = ElementDef::Kind::Place;
      e.name = n.attribute("name").value();
      e.symbolName = req(n, "symbol");
      e.at = placement(n);
      e.visible = boolean(n, "visible", true);
      e.mask = rect(n, "mask");
    } else if (nm == "text") {
      allowAttrs(n, {"name", "kind", "x", "y", "width", "height", "font", "size", "color", "align",
                     "bold", "restrict", "maxChars", "tabIndex", "visible", "alpha"});
      e.kind = ElementDef::Kind::Text;
      e.name = req(n, "name");
      e.at.x = num(n, "x", 0);
      e.at.y = num(n, "y", 0);
      e.at.alpha = num(n, "alpha", 1);
      e.visible = boolean(n, "visible", true);
      TextDef& t = e.text;
      t.text = n.text().get();
      std::string kind = n.attribute("kind") ? n.attribute("kind").value() : "dynamic";
      if (kind != "dynamic" && kind != "input") fail(n, "<text>: kind must be dynamic or input");
      t.input = kind == "input";
      t.width = num(n, "width", 100);
      t.height = num(n, "height", 30);
      t.font = n.attribute("font") ? n.attribute("font").value() : "Lato";
      t.size = num(n, "size", 20);
      t.color = colour(n, "color", 0x000000);
      std::string align = n.attribute("align") ? n.attribute("align").value() : "center";
      if (align == "left") t.align = -1;
      else if (align == "center") t.align = 0;
      else if (align == "right") t.align = 1;
      else fail(n, "<text>: align must be left, center or right");
      t.bold = boolean(n, "bold", false);
      t.restrict = n.attribute("restrict").value();
      t.maxChars = integer(n, "maxChars", 0);
      t.tabIndex = integer(n, "tabIndex", -1);
      if (t.width <= 0 || t.height <= 0 || t.size <= 0) fail(n, "<text>: width, height and size must be positive");
    } else {
      fail(n, "symbol \"" + symbol + "\": unknown element <" + nm + "> in a <key>");
    }
    return e;
  }

  void readLayer(const pugi::xml_node& n, SymbolDef& s) {
    allowAttrs(n, {"name", "depth"});
    LayerDef layer;
    layer.name = n.attribute("name").value();
    layer.depth = integer(n, "depth", 0);
    layer.order = layerOrder_++;
    for (auto k : n.children()) {
      if (k.type() != pugi::node_element) continue;
      if (std::string(k.name()) != "key") fail(k, "a <layer> holds only <key> elements, not <" + std::string(k.name()) + ">");
      allowAttrs(k, {"frame", "tween", "ease"});
      KeyDef key;
      key.line = doc_.lineOf(k.offset_debug());
      key.frame = integer(k, "frame", 0);
      if (key.frame < 1) fail(k, "symbol \"" + s.name + "\": <key> needs a frame of 1 or more");
      if (!layer.keys.empty() && key.frame <= layer.keys.back().frame)
        fail(k, "symbol \"" + s.name + "\", layer \"" + layer.name + "\": key frame " +
                    std::to_string(key.frame) + " is not after the key before it");
      std::string tw = k.attribute("tween").value();
      if (!tw.empty() && tw != "motion" && tw != "none") fail(k, "<key>: tween must be motion or none");
      key.tween = tw == "motion";
      std::string ease = k.attribute("ease") ? k.attribute("ease").value() : "linear";
      if (ease == "linear") key.ease = Ease::Linear;
      else if (ease == "in") key.ease = Ease::In;
      else if (ease == "out") key.ease = Ease::Out;
      else if (ease == "inout") key.ease = Ease::InOut;
      else fail(k, "<key>: ease must be linear, in, out or inout");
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
      fail(n, "duplicate symbol \"" + s->name + "\" (first in " + lib_->symbols_[s->name]->file + ":" +
                  std::to_string(lib_->symbols_[s->name]->line) + ")");
    explicitFrames_[s->name] = n.attribute("frames") ? integer(n, "frames", 1) : 0;
    std::string rest = n.attribute("rest").value();
    if (!rest.empty() && rest != "stop" && rest != "play") fail(n, "<symbol>: rest must be stop or play");
    s->restStopped = rest == "stop";
    s->mask = rect(n, "mask");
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
        int f = integer(c, "frame", 0);
        std::string l = req(c, "name");
        if (f < 1) fail(c, "symbol \"" + s->name + "\": label \"" + l + "\" needs a frame of 1 or more");
        if (s->frameOf(l)) fail(c, "symbol \"" + s->name + "\": duplicate label \"" + l + "\"");
        if (s->labels.count(f)) fail(c, "symbol \"" + s->name + "\": frame " + std::to_string(f) + " already has a label");
        s->labels[f] = l;
      } else if (nm == "layer") {
        readLayer(c, *s);
      } else {
        fail(c, "symbol \"" + s->name + "\": unknown element <" + nm + ">");
      }
    }
    lib_->symbols_[s->name] = std::move(s);
  }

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

  void link() {
    if (stageFile_.empty()) throw ContentError(dir_, 0, "no <stage> element in the content pack");
    for (auto& p : pending_) {
      auto it = lib_->symbols_.find(p.symbol);
      if (it == lib_->symbols_.end())
        throw ContentError(p.file, p.line, "<layers> for unknown symbol \"" + p.symbol + "\"");
      for (auto& l : p.layers) it->second->layers.push_back(std::move(l));
    }
    for (auto& [name, s] : lib_->symbols_) {
      std::stable_sort(s->layers.begin(), s->layers.end(), [](const LayerDef& a, const LayerDef& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
      });
      int last = 1;
      for (const auto& [f, l] : s->labels) last = std::max(last, f);
      for (const auto& layer : s->layers)
        for (const auto& k : layer.keys) last = std::max(last, k.frame);
      int given = explicitFrames_[name];
      if (given) {
        if (given < last)
          throw ContentError(s->file, s->line, "symbol \"" + name + "\" has " + std::to_string(given) +
                                                   " frames but a key or label on frame " + std::to_string(last));
        s->frames = given;
      } else {
        s->frames = last;
      }
      for (auto& layer : s->layers)
        for (auto& k : layer.keys)
          for (auto& e : k.elements) {
            if (e.kind != ElementDef::Kind::Place) continue;
            e.symbol = lib_->symbol(e.symbolName);
            if (!e.symbol)
              throw ContentError(e.file, e.line, "symbol \"" + name + "\": no symbol \"" + e.symbolName +
                                                     "\" (placed as \"" + e.name + "\")");
          }
    }
    lib_->root_ = lib_->symbol(lib_->stage_.root);
    if (!lib_->root_) throw ContentError(stageFile_, stageLine_, "<stage>: no root symbol \"" + lib_->stage_.root + "\"");
    // A symbol that contains itself (directly or deeper) would never finish constructing.
    std::map<const SymbolDef*, int> state;
    std::function<void(const SymbolDef*)> visit = [&](const SymbolDef* s) {
      state[s] = 1;
      for (const auto& layer : s->layers)
        for (const auto& k : layer.keys)
          for (const auto& e : k.elements) {
            if (e.kind != ElementDef::Kind::Place) continue;
            if (state[e.symbol] == 1)
              throw ContentError(e.file, e.line, "symbol \"" + s->name + "\" places \"" + e.symbol->name +
                                                     "\", which contains \"" + s->name + "\" again");
            if (state[e.symbol] == 0) visit(e.symbol);
          }
      state[s] = 2;
    };
    for (auto& [name, s] : lib_->symbols_)
      if (state[s.get()] == 0) visit(s.get());
  }

  struct PendingLayers {
    std::string symbol, file;
    int line;
    std::vector<LayerDef> layers;
  };

  std::string dir_, soundDir_;
  std::unique_ptr<Library> lib_;
  Doc doc_;
  fs::path folder_;
  std::string stageFile_;
  int stageLine_ = 0;
  int layerOrder_ = 0;
  std::map<std::string, int> explicitFrames_;
  std::map<std::string, std::shared_ptr<Drawing>> drawings_;
  std::vector<PendingLayers> pending_;
};

std::unique_ptr<Library> loadContent(const std::string& contentDir, const std::string& soundDir) {
  return ContentLoader(contentDir, soundDir).load();
}

}  // namespace he

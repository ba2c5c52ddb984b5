/*
 * Fetches a feed of games, draws a random handful and shows them as icons with titles that open a
 * link when tapped. Main requests the feed, startApp has it parsed off the frame thread, feedRead
 * stores it, getRandomNum draws the picks and Limages prepares the holders. Icons then load one at
 * a time: each picture that arrives, decodes and is shown starts the next, with FimgInd as the
 * current slot. The parallel lists are read from index 1, so a slot number indexes them directly.
 * Main and remove both raise `opening_`, and late results carrying an older number are dropped.
 */
#include "panels/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

#include "app/root.h"
#include "platform/icon_image.h"
#include "platform/text_field.h"
#include "scene/scene.h"

namespace he {

// ------------------------------------------------------------------ the feed

std::string categoryElement(std::string_view category) {
  // A category outside these four gives an empty name, which parseFeed answers with an empty list
  // and not with a failure.
  if (category == "1") return "Escape_Game";
  if (category == "2") return "Dress_up_Game";
  if (category == "3") return "Kissing_Game";
  if (category == "4") return "Hidden_Objects";
  return "";
}

// The two kinds of nothing differ: nullopt means the bytes are no readable XML, an empty vector
// means the feed holds no entry for this category. The caller stops on the first and carries on
// with the second.
std::optional<std::vector<FeedEntry>> parseFeed(std::string_view bytes, std::string_view category) {
  pugi::xml_document doc;
  // No entities beyond XML's own and no DOCTYPE expansion: pugixml never fetches or expands
  // external entities.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
  if (!parsed || !doc.document_element()) return std::nullopt;
  std::vector<FeedEntry> entries;
  const std::string element = categoryElement(category);
  if (element.empty()) return entries;
  for (pugi::xml_node group : doc.document_element().children(element.c_str())) {
    for (pugi::xml_node data : group.children("data")) {
      // The cap counts entries over all groups of the category, so reaching it ends the whole read
      // and keeps what was gathered.
      if (entries.size() == kMaxFeedEntries) return entries;
      // pugixml gives an empty string for a missing child, so an entry that lacks a field is kept
      // with that field empty.
      entries.push_back({data.child("game_name").text().get(), data.child("icon").text().get(),
                         data.child("goole_play_link").text().get(),
                         data.child("id").text().get()});
    }
  }
  return entries;
}

// Draws without replacement from a copy, so the caller's list stays whole. A list shorter than
// `count` is used up: 4 entries with a count of 9 give 4 picks, in random order. Equal entries in
// the list count separately and can both be drawn.
std::vector<FeedEntry> drawPicks(const std::vector<FeedEntry>& entries, int count,
                                 std::mt19937& rng) {
  std::vector<FeedEntry> left = entries;
  std::vector<FeedEntry> picks;
  while (static_cast<int>(picks.size()) < count && !left.empty()) {
    // The loop's test that `left` is not empty matters here: size() - 1 on an empty vector would
    // wrap to a huge bound.
    std::uniform_int_distribution<std::size_t> pick(0, left.size() - 1);
    const std::size_t r = pick(rng);
    picks.push_back(std::move(left[r]));
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(r));  // the later entries move down
  }
  return picks;
}

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal number: optional sign, digits with an optional fraction (at least one digit in all),
// an optional exponent.
bool decimalNumber(std::string_view s) {
  // The digits before and after the point are counted together, so "5." and ".5" pass while "."
  // fails. An exponent needs a digit of its own, so "1e" fails.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  // The whole text must be used up: "12px" stops at the p and is refused.
  return i == s.size();
}

std::string showNumber(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0) return "0";  // -0 too
  // Whole numbers below 1e21 are written out in full, at most 21 digits and a sign, which fits the
  // buffer.
  if (std::abs(v) < 1e21 && v == std::floor(v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[64];
  // Without a format, to_chars writes the shortest text that reads back as the same value, so 2.5
  // gives "2.5" and 1e21 gives "1e+21".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "NaN";
}

}  // namespace

// Reads the id as a number and writes that number back in one plain form: " 007 " gives "7",
// "0x1F" gives "31", blank text gives "0", and text that is no number gives "NaN".
std::string counterId(std::string_view id) {
  while (!id.empty() && space(id.front())) id.remove_prefix(1);
  while (!id.empty() && space(id.back())) id.remove_suffix(1);
  if (id.empty()) return "0";
  // Hexadecimal takes no sign and needs a digit after the x. "0x" alone and "-0x10" fall through
  // to the decimal test, which refuses them.
  if (id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X')) {
    double v = 0;
    for (char c : id.substr(2)) {
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return "NaN";
      // For "1F" this goes 1, then 1 * 16 + 15 = 31. Summing in a double means a long id loses its
      // low digits instead of wrapping round.
      v = v * 16 + d;
    }
    return showNumber(v);
  }
  std::string_view body = id;
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  // The word is matched here because decimalNumber accepts digits only.
  if (body == "Infinity") return id.front() == '-' ? "-Infinity" : "Infinity";
  if (!decimalNumber(id)) return "NaN";
  // strtod needs a terminated string, which a view does not promise. The test above matters too,
  // since strtod by itself would accept "inf" or just the leading part of "12px". A value too
  // large, such as "1e999", comes back infinite and is shown as "Infinity".
  const std::string text(id.front() == '+' ? id.substr(1) : id);
  return showNumber(std::strtod(text.c_str(), nullptr));
}

// ------------------------------------------------------------------ the panel

Catalogue::Catalogue(Clip& c) : Behaviour(c), rng_(std::random_device{}()) {
  for (auto* list :
       {&titleArray, &imagePathArray, &targetArray, &gameidArray, &tempTitArr, &tempImgArr,
        &tempTarArr, &tempidArray, &randTitArray, &randImgArray, &randTarArray, &randidArray})
    resetList(*list);
  // Index 0 stays null so that tempLoaders[k] is the holder of slot k.
  tempLoaders.assign(1, nullptr);
  expose("FimgInd", &FimgInd);
  expose("picks", &picks_);
  expose("titles", [this] {
    std::string all;
    for (Clip* label : nameArray) {
      Clip* t = label->child("imgTxt");
      all += (all.empty() ? "" : "|") + (t && t->text() ? t->text()->text() : std::string());
    }
    return FieldValue{all};
  });
}

RoomScene& Catalogue::scene() const { return ancestor<RoomScene>(); }

std::string Catalogue::promoBase() const {
  return "http://" + scene().root().config().promoHost + "/";
}

void Catalogue::setLoading(bool shown) {
  if (Clip* l = get("loadingMc")) l->setVisible(shown);
}

// A handle of 0 means no request is under way. Both are zeroed so that a later call does not
// cancel the same request again.
void Catalogue::cancelRequests() {
  if (HttpService* http = stage().services().http) {
    if (myLoader) http->cancel(myLoader);
    if (iconLoader_) http->cancel(iconLoader_);
  }
  myLoader = 0;
  iconLoader_ = 0;
}

void Catalogue::Main() {
  cancelRequests();
  // The callback keeps its own copy of this number. If the catalogue is closed or opened again
  // before the answer, `opening_` has moved on and the two no longer match.
  const int opening = ++opening_;
  setLoading(true);
  HttpService* http = stage().services().http;
  const std::string url = promoBase() + "admin/new_xmlview.php";
  // Returning here leaves the loading sign up, as a failed request does.
  if (!http || !webAddress(url)) return;
  // Only the completion is heard: a failure leaves the catalogue loading.
  myLoader = http->getCapped(url, kMaxFeedBytes,
                             bound<const HttpResult&>([this, opening](const HttpResult& r) {
                               if (opening != opening_) return;  // the catalogue was closed since
                               myLoader = 0;
                               if (r.ok) startApp(r);
                             }));
}

void Catalogue::startApp(const HttpResult& result) {
  // The category is read now, at arrival; the feed is read on the stage's worker, so that no
  // frame waits on it (a megabyte of nested elements took 23 ms).
  using Entries = std::optional<std::vector<FeedEntry>>;
  const int opening = opening_;
  offThread<Entries>(
      [bytes = result.body, category = scene().str] { return parseFeed(bytes, category); },
      [this, opening](Entries& entries) {
        // An unreadable feed stops here with the loading sign still shown; an empty one goes on,
        // and Limages then takes the sign down.
        if (opening == opening_ && entries) feedRead(*entries);
      });
}

void Catalogue::feedRead(const std::vector<FeedEntry>& entries) {
  for (auto* list : {&titleArray, &imagePathArray, &targetArray, &gameidArray}) resetList(*list);
  for (const FeedEntry& e : entries) {
    titleArray.push_back(e.title);
    imagePathArray.push_back(e.icon);
    targetArray.push_back(e.link);
    gameidArray.push_back(e.id);
  }
  const int opening = opening_;
  // The draw runs from a timer, so the opening is tested once more: remove may have emptied the
  // lists in the meantime.
  after(5, [this, opening] {
    if (opening == opening_ && clip().onStage()) getRandomNum();
  });
}

void Catalogue::getRandomNum() {
  for (auto* list : {&randTitArray, &randImgArray, &randTarArray, &randidArray, &tempTitArr,
                     &tempImgArr, &tempTarArr, &tempidArray})
    resetList(*list);
  Clip* names = get("nameCont");
  // Labels of an earlier draw come off the stage before the array is cleared, because nameArray is
  // what finds them.
  for (Clip* label : nameArray) {
    label->setVisible(false);
    if (names) names->removeChild(label);
  }
  nameArray.clear();
  std::vector<FeedEntry> feed;
  // Index 0 holds no feed entry, so the copy starts at 1 and `feed` itself counts from 0.
  for (std::size_t i = 1; i < titleArray.size(); ++i)
    feed.push_back({titleArray[i], imagePathArray[i], targetArray[i], gameidArray[i]});
  for (const FeedEntry& e : feed) {
    tempTitArr.push_back(e.title);
    tempImgArr.push_back(e.icon);
    tempTarArr.push_back(e.link);
    tempidArray.push_back(e.id);
  }
  FimgInd = 1;
  const std::vector<FeedEntry> picks = drawPicks(feed, kSlots, rng_);
  for (const FeedEntry& e : picks) {
    randTitArray.push_back(e.title);
    randImgArray.push_back(e.icon);
    randTarArray.push_back(e.link);
    randidArray.push_back(e.id);
  }
  // What is left to draw from stays in the working lists.
  for (auto* list : {&tempTitArr, &tempImgArr, &tempTarArr, &tempidArray}) list->resize(1);
  for (const FeedEntry& e : feed) {
    // Entries are matched by value, so a duplicate of a pick is left out of the working lists as
    // well.
    if (std::find(picks.begin(), picks.end(), e) != picks.end()) continue;
    tempTitArr.push_back(e.title);
    tempImgArr.push_back(e.icon);
    tempTarArr.push_back(e.link);
    tempidArray.push_back(e.id);
  }
  // This may be less than kSlots, and it is the bound at which the icon chain stops.
  picks_ = static_cast<int>(picks.size());
  Limages();
}

void Catalogue::Limages() {
  for (std::size_t k = 1; k < tempLoaders.size(); ++k)
    if (Clip* h = tempLoaders[k]; h && h->parent()) h->parent()->removeChild(h);
  // The list keeps raw pointers that rely on the holders staying children of their slots, so
  // taking the holders off and resetting the list belong together.
  tempLoaders.assign(1, nullptr);
  for (int k = 1; k <= kSlots; ++k) {
    Clip* slot = get("refMc" + std::to_string(k));
    std::shared_ptr<Clip> holder =
        slot ? stage().instantiate("IconHolder", "holder" + std::to_string(k)) : nullptr;
    if (holder) {
      holder->setPosition(0, 0);
      slot->addChild(holder);
    }
    // A null is pushed for a slot that is missing or got no holder, or the later holders would
    // move down an index.
    tempLoaders.push_back(holder.get());
  }
  if (picks_ == 0) setLoading(false);  // nothing to show in this category: nothing to wait for
  FloadIntroImage();
}

// Starts the load for the slot in FimgInd and returns; the completion leads to FimageLoaded, which
// calls this again for the next slot. Past the last pick it does nothing, which ends the chain.
void Catalogue::FloadIntroImage() {
  const int slot = FimgInd;
  if (slot > picks_ || slot >= static_cast<int>(tempLoaders.size())) return;
  Clip* holder = tempLoaders[static_cast<std::size_t>(slot)];
  HttpService* http = stage().services().http;
  if (!holder || !http) return;
  holder->setButtonMode(true);
  // The tap is armed before the picture is requested, so an entry can be opened while its icon is
  // on the way or has failed. The slot number is captured by value because FimgInd moves on.
  handle(*holder, EventType::Tap, "selectImage", [this, slot](Event&) { selectImage(slot); });
  const std::string& url = randImgArray[static_cast<std::size_t>(slot)];
  if (!webAddress(url)) return;  // an address we do not fetch ends the chain, as a failed load does
  const int opening = opening_;
  iconLoader_ = http->getCapped(
      url, kMaxIconBytes, bound<const HttpResult&>([this, opening, slot](const HttpResult& r) {
        if (opening != opening_ || slot != FimgInd) return;  // from an earlier opening
        iconLoader_ = 0;
        if (r.ok) iconArrived(r, slot);
      }));
}

void Catalogue::iconArrived(const HttpResult& result, int slot) {
  // Decoded on the stage's worker, so that no frame waits on a picture however it is made; the
  // caps (bytes, pixels, scans) bound the work, and the frame thread only wraps the result.
  const int opening = opening_;
  offThread<IconPicture>(
      [bytes = result.body] { return decodeIcon(bytes, kIconSide, kIconSide, kIconPixelsPerUnit); },
      [this, opening, slot](IconPicture& picture) {
        if (opening != opening_ || slot != FimgInd) return;  // closed since
        iconDecoded(picture, slot);
      });
}

void Catalogue::iconDecoded(const IconPicture& picture, int slot) {
  // The index holds because tempLoaders shrinks only in remove and Limages, and the caller has
  // already dropped pictures of another opening.
  Clip* holder = tempLoaders[static_cast<std::size_t>(slot)];
  std::shared_ptr<Drawing> drawing = iconDrawing(picture, "icon " + std::to_string(slot));
  if (!drawing || !holder)
    return;  // an icon that is no picture ends the chain, as a failed load does
  holder->addChild(stage().drawingClip(std::move(drawing), "icon"));
  FimageLoaded();
}

void Catalogue::FimageLoaded() {
  const std::size_t k = static_cast<std::size_t>(FimgInd);
  Clip* slot = get("refMc" + std::to_string(FimgInd));
  Clip* names = get("nameCont");
  if (slot && names) {
    if (std::shared_ptr<Clip> label =
            stage().instantiate("nameMc", "name" + std::to_string(FimgInd))) {
      label->setPosition(slot->x() - 10, slot->y() + 102);
      // A title is cut to what the label can show before anything lays it out, and shown as
      // UTF-8 whatever its bytes.
      if (Clip* t = label->child("imgTxt"); t && t->text())
        t->text()->setText(displayable(shownPart(t->text()->format(), randTitArray[k])));
      names->addChild(label);
      nameArray.push_back(label.get());
    }
  }
  // Raised before the next load starts, since FloadIntroImage reads it as the slot to fill; `k`
  // above still names the slot just finished.
  ++FimgInd;
  if (FimgInd <= kSlots) FloadIntroImage();
  // The value is already one past the finished slot, so 6 means five icons are in: the sign goes
  // then, while later icons may still be loading.
  if (FimgInd == 6 || FimgInd == 10) setLoading(false);
  // A small category: once its last icon is in, there is nothing more to wait for.
  if (FimgInd > picks_) setLoading(false);
}

void Catalogue::selectImage(int slot) {
  // randidArray is filled in step with randTarArray, so this one bound covers both lookups.
  if (slot < 1 || slot >= static_cast<int>(randTarArray.size())) return;
  const std::size_t k = static_cast<std::size_t>(slot);
  UrlOpener* urls = stage().services().urls;
  if (urls && webAddress(randTarArray[k])) urls->open(randTarArray[k]);
  // The counter is called even when the link itself was refused above.
  sendMyScore(randidArray[k]);
}

// The id goes through counterId first, so the query carries a number's text and not the feed's
// own: "12&x" is sent as "NaN".
void Catalogue::sendMyScore(const std::string& id) {
  if (UrlOpener* urls = stage().services().urls)
    urls->open(promoBase() + "admin/?page=counter&id=" + counterId(id));
}

// Empties the panel for the next Main. Raising `opening_` covers the work that cancelling requests
// does not reach, namely timers and jobs on the worker.
void Catalogue::remove() {
  ++opening_;  // whatever is still on its way belongs to this filling: dropped when it comes
  cancelRequests();
  FimgInd = 1;
  // The sign is put back up so that the next filling starts with it showing.
  setLoading(true);
  Clip* names = get("nameCont");
  for (Clip* label : nameArray) {
    label->setVisible(false);
    if (names) names->removeChild(label);
  }
  nameArray.clear();
  // Holders are detached before the list is reset, because afterwards nothing here would know
  // them.
  for (std::size_t k = 1; k < tempLoaders.size(); ++k)
    if (Clip* h = tempLoaders[k]; h && h->parent()) h->parent()->removeChild(h);
  tempLoaders.assign(1, nullptr);
  for (auto* list :
       {&titleArray, &imagePathArray, &targetArray, &gameidArray, &tempTitArr, &tempImgArr,
        &tempTarArr, &tempidArray, &randTitArray, &randImgArray, &randTarArray, &randidArray})
    resetList(*list);
  picks_ = 0;
}

void registerCatalogueBehaviours(BehaviourRegistry& r) { r.add<Catalogue>("xxxxxxxxxxxx4_295"); }

}  // namespace he

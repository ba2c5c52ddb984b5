// The more-games catalogue `moreMc` (symbol `xxxxxxxxxxxx4_295`): ten games of one category drawn
// at random from the promotion feed, each shown as its icon with its title; a tap on an icon
// opens the game's store link and reports the tap to the click counter.
//
// The feed is fetched anew at every opening. Icons load strictly one after another, in slot
// order; the loading indicator goes once the fifth has arrived. Everything from outside is
// treated as hostile: only web addresses (`webAddress`) are fetched or opened, the feed and each
// icon have a byte cap (and an icon caps on its decoded size and its scans, the feed on its
// entries), the feed is read and icons are decoded off the game's thread, titles are cut to what
// their label shows and made valid UTF-8, and an answer that arrives after its catalogue was
// closed — or closed and opened again — is dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "platform/services.h"
#include "scene/catalogue_panel.h"

namespace he {

class RoomScene;
struct IconPicture;

// ---- the feed, as pure functions (no display list, no network)
struct FeedEntry {
  std::string title, icon, link, id;
  bool operator==(const FeedEntry&) const = default;
};
// The feed's element name of category "1" to "4", or "" for any other value.
std::string categoryElement(std::string_view category);
// The most entries read of a category: the draw and its lists are made anew on the game's thread
// at every opening, and a megabyte of empty entries (149,000) held it 200 ms. The real feed holds
// a few dozen a category.
constexpr std::size_t kMaxFeedEntries = 1000;
// The entries of `category` in the feed, in document order (every level-2 element of that name,
// its `data` children), the first kMaxFeedEntries of them; a missing field is empty. nullopt when
// the bytes are not XML.
std::optional<std::vector<FeedEntry>> parseFeed(std::string_view bytes, std::string_view category);
// `count` picks drawn uniformly without replacement, in the order drawn (all of them, shuffled,
// when there are no more than `count`).
std::vector<FeedEntry> drawPicks(const std::vector<FeedEntry>& entries, int count,
                                 std::mt19937& rng);
// The id as the click counter takes it: the number in decimal ("007" -> "7", "" -> "0"), or
// "NaN" when it is not a number.
std::string counterId(std::string_view id);

class Catalogue final : public Behaviour, public CataloguePanel {
 public:
  static constexpr int kSlots = 10;
  static constexpr std::size_t kMaxFeedBytes = 1u << 20;
  static constexpr std::size_t kMaxIconBytes = 512u << 10;
  static constexpr int kIconSide = 96;          // a slot, in design px
  static constexpr int kIconPixelsPerUnit = 3;  // sharp up to three times the design size

  explicit Catalogue(Clip& c);

  void Main() override;
  void remove() override;

  // The steps, in order.
  void startApp(const HttpResult& result);
  void getRandomNum();
  void Limages();
  void FloadIntroImage();
  void FimageLoaded();
  void selectImage(int slot);
  void sendMyScore(const std::string& id);

  // Feed lists, working lists and pick lists: slot 0 an empty placeholder, then the entries.
  std::vector<std::string> titleArray, imagePathArray, targetArray, gameidArray;
  std::vector<std::string> tempTitArr, tempImgArr, tempTarArr, tempidArray;
  std::vector<std::string> randTitArray, randImgArray, randTarArray, randidArray;
  std::vector<Clip*> tempLoaders;  // slot 0 a placeholder, then the holder of each slot
  std::vector<Clip*> nameArray;    // the title labels shown
  int FimgInd = 1;
  HttpService::RequestId myLoader = 0;

  // Seeds the draw (tests).
  void seed(unsigned s) { rng_.seed(s); }

 private:
  RoomScene& scene() const;
  std::string promoBase() const;
  void feedRead(const std::vector<FeedEntry>& entries);  // startApp's end, once the feed is read
  void iconArrived(const HttpResult& result, int slot);
  void iconDecoded(const IconPicture& picture, int slot);
  void setLoading(bool shown);
  void cancelRequests();
  static void resetList(std::vector<std::string>& list) { list.assign(1, std::string()); }

  int opening_ = 0;  // counts openings and closings: an answer for an older one is dropped
  HttpService::RequestId iconLoader_ = 0;
  int picks_ = 0;  // how many slots have a pick (ten, or fewer in a small category)
  std::mt19937 rng_;
};

void registerCatalogueBehaviours(BehaviourRegistry& r);

}  // namespace he

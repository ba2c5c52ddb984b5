// The more-games catalogue `moreMc` as the room scene sees it: choosing a category fills it, its
// close button empties it. The catalogue is the scene's child and is found by its instance name;
// the feed, the icons and the taps on them are its own (panels/catalogue.h).
#pragma once

namespace he {

class CataloguePanel {
 public:
  // Fetches the feed and shows ten games of the category the scene's `str` holds.
  virtual void Main() = 0;
  // Empties the catalogue; an answer still on its way is dropped.
  virtual void remove() = 0;

 protected:
  ~CataloguePanel() = default;
};

}  // namespace he

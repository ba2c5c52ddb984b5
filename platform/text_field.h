// A text field: dynamic text set by code, or an input field the player types into.
#pragma once

#include <string>
#include <string_view>

#include "content.h"

namespace he {

class Clip;

// The part of `text` a field of format `def` can show: a prefix of it, cut after as many lines as
// fit the field's height (one more for a line cut through) and after as many characters as those
// lines hold at the narrowest a glyph is drawn — everything past it lies outside the field, so
// laying out only this part shows the same picture — and never more than kMaxShownLines lines or
// kMaxShownChars characters, so that no text, of any length, costs the layout more than a few
// milliseconds. Cut between whole UTF-8 characters.
constexpr std::size_t kMaxShownChars = 512;
constexpr std::size_t kMaxShownLines = 64;
std::string_view shownPart(const TextDef& def, std::string_view text);

// The text as pango may be given it: every byte that is no part of a well-formed UTF-8
// character becomes U+FFFD, and control characters (C0 but tab and the line ends, DEL, C1),
// which no font draws, are left out. Texts come from a feed and from a pack as they were
// written; every text is drawn through this.
std::string displayable(std::string_view text);

class TextField {
 public:
  TextField(Clip& owner, TextDef def) : owner_(owner), def_(std::move(def)), text_(def_.text) {}

  const std::string& text() const { return text_; }
  // Set by code: no change notification.
  void setText(std::string t);
  const TextDef& format() const { return def_; }
  void setColor(unsigned rgb);
  bool isInput() const { return def_.input; }
  int tabIndex() const { return def_.tabIndex; }
  // Set by code, as the content's attributes of the same names set them.
  void setRestrict(std::string chars) { def_.restrict = std::move(chars); }
  void setMaxChars(int n) { def_.maxChars = n; }
  void setTabIndex(int i) { def_.tabIndex = i; }
  // An unselectable input field takes the focus neither from a press nor from Tab; making the
  // focused field unselectable takes the focus from it.
  bool selectable() const { return selectable_; }
  void setSelectable(bool s);

  // The player's own edits (from the stage, on the focused field). They respect the field's
  // restriction and length and return whether the text changed.
  bool playerType(const std::string& utf8);
  bool playerBackspace();

 private:
  bool allowed(char32_t c) const;

  Clip& owner_;
  TextDef def_;
  std::string text_;
  bool selectable_ = true;
};

}  // namespace he

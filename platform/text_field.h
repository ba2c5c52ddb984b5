// A text field: dynamic text set by code, or an input field the player types into.
#pragma once

#include <string>

#include "content.h"

namespace he {

class Clip;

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

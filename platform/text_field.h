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

  // The player's own edits (from the stage, on the focused field). They respect the field's
  // restriction and length and return whether the text changed.
  bool playerType(const std::string& utf8);
  bool playerBackspace();

 private:
  bool allowed(char32_t c) const;

  Clip& owner_;
  TextDef def_;
  std::string text_;
};

}  // namespace he

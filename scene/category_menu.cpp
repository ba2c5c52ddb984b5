// The help menu's more-games entry: the category menu `catMc` comes in over the help menu, a
// category fills and shows the catalogue `moreMc`, and the close buttons lead back one step each
// (catalogue -> category menu -> help menu).
#include "scene/catalogue_panel.h"
#include "scene/scene.h"

namespace he {

namespace {
constexpr double kCategoryMenuClosedY = 600;
constexpr double kCatalogueClosedY = -600;
}  // namespace

void RoomScene::categoryMenuSetUp() {
  // Attached once, for the life of the scene.
  for (int k = 1; k <= 4; ++k) {
    const std::string item = "it" + std::to_string(k);
    if (Clip* c = get("catMc." + item)) {
      c->setButtonMode(true);
      handle(*c, EventType::Tap, "clickFunc", [this, item](Event&) { clickFunc(item); });
    }
  }
  arm("moreMc.closeBtn", EventType::Tap, "closeFunc", &RoomScene::closeFunc);
  arm("catMc.closeBtn", EventType::Tap, "catcloseFunc", &RoomScene::catcloseFunc);
}

void RoomScene::mgamesfun() {
  Clip* menu = get("catMc");
  if (!menu) return;
  TweenDef in;
  in.seconds = 0.1;
  in.ease = Ease::Out;
  in.y = 0;
  stage().cancelTween(catTween_);
  catTween_ = tween(*menu, in);
}

void RoomScene::clickFunc(const std::string& item) {
  str = item.size() > 2 ? item.substr(2) : std::string();
  if (Clip* more = get("moreMc")) {
    if (CataloguePanel* c = more->as<CataloguePanel>()) c->Main();
    more->setY(0);
  }
  stage().cancelTween(catTween_);
  if (Clip* menu = get("catMc")) menu->setY(kCategoryMenuClosedY);
}

void RoomScene::closeFunc() {
  Clip* more = get("moreMc");
  if (more)
    if (CataloguePanel* c = more->as<CataloguePanel>()) c->remove();
  stage().cancelTween(catTween_);
  if (Clip* menu = get("catMc")) menu->setY(0);
  if (more) more->setY(kCatalogueClosedY);
}

void RoomScene::catcloseFunc() {
  stage().cancelTween(catTween_);
  if (Clip* menu = get("catMc")) menu->setY(kCategoryMenuClosedY);
}

}  // namespace he

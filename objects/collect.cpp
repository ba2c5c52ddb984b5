/*
 * Runs the collect sequence as a chain of nested callbacks, where the end of each tween or timer
 * starts the next step. The input lock taken at the tap is given back in the last step, which also
 * hands the icon to the inventory. Shared pointers to the scene, owner and item clips travel down
 * the chain, and the RoomScene is looked up again only at its end.
 */
#include "objects/collect.h"

#include <memory>

#include "scene/scene.h"

namespace he {

void collect(RoomScene& scene, Clip& owner, Clip& item, bool& taken, const std::string& icon,
             const CollectDef& def) {
  Stage& stage = owner.stage();
  // Everything the late steps reach, kept from the tap on: the view may go before the end.
  auto sceneClip = scene.clip().shared_from_this();
  auto ownerClip = owner.shared_from_this();
  auto itemClip = item.shared_from_this();
  auto rs = [sceneClip]() -> RoomScene* { return sceneClip->as<RoomScene>(); };

  scene.playSound("collect");
  item.setGlow(def.glow);
  item.off(EventType::Tap, def.tapKey);
  item.setButtonMode(false);
  if (Clip* p = item.parent()) p->raiseToTop(&item);
  scene.DisabledFunc();
  if (def.beforeGrowth) def.beforeGrowth();

  // x and y are read after beforeGrowth, so if the pose frame moves the item the tween uses its
  // new place.
  TweenDef grow{
      .seconds = 0.3, .x = item.x(), .y = item.y(), .scaleX = def.scale, .scaleY = def.scale};
  if (def.position) {
    grow.x = def.position->x;
    grow.y = def.position->y;
  }
  // Copied out of def, because a caller may pass a temporary, as Pickup does, which is gone when
  // the late steps run.
  auto afterJoin = def.afterJoin;
  double pause = def.pauseMs, fade = def.fadeSeconds;
  stage.tween(
      item, grow, *ownerClip, [&stage, ownerClip, itemClip, rs, icon, afterJoin, pause, fade] {
        stage.after(pause, *ownerClip, [&stage, ownerClip, itemClip, rs, icon, afterJoin, fade] {
          stage.tween(*itemClip, TweenDef{.seconds = fade, .alpha = 0.0}, *ownerClip,
                      [itemClip, rs, icon, afterJoin] {
                        RoomScene* s = rs();
                        if (s) s->EnabledFunc();
                        itemClip->setVisible(false);
                        if (s) {
                          Clip* ic = s->icon(icon);
                          if (ic) ic->setVisible(true);
                          s->andInvFunc(ic);
                        }
                        if (afterJoin) afterJoin();
                      });
        });
      });
  taken = true;  // from the tap on, not at the end of the growth
}

}  // namespace he

// The building kit of scenes and panels: a scaled root canvas, the reference stage on it, and pictures,
// picture buttons and labels placed in reference pixels. Every scene and every framework panel builds its
// interface from these few calls, so the look and the layout rules live in one place.
//
// Sections
//   1. Reference screen - the 1920 x 1080 area every layout is drawn for.
//   2. Canvas and stage - the root canvas and the stage its children are placed on.
//   3. Pieces           - placed objects, layers, pictures, picture buttons, labels.
//
// Places are centres in reference pixels measured from the parent's top-left corner, y down, the way a
// layout is read off a drawing. Objects are made active, under `parent`, and answered as the component a
// caller goes on to set up; each call adds exactly the components it names.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Reference screen
// ---------------------------------------------------------------------------------------------------------

inline constexpr float kReferenceWidth = 1920;
inline constexpr float kReferenceHeight = 1080;
// Backgrounds are painted larger than the stage, around it: 2560 x 1440 covers every shape from 4:3
// (1920 x 1440) to 21:9 (2560 x 1080) at the stage's scale.
inline constexpr float kBleedWidth = 2560;
inline constexpr float kBleedHeight = 1440;

// ---------------------------------------------------------------------------------------------------------
// 2. Canvas and stage
// ---------------------------------------------------------------------------------------------------------

// A root canvas (with raycaster) that shows the reference area whole on any screen shape.
lumo::GameObject* MakeCanvas(const std::string& name);
// The reference-sized "Stage" in the middle of `canvas`; children are placed on it in reference pixels.
lumo::GameObject* MakeStage(lumo::ParentRef canvas);
// A plain colour over the whole canvas: the band in the art's edge colour that shapes beyond 4:3..21:9
// show around the background. It lets presses through.
lumo::Image* Backdrop(const std::string& name, lumo::ParentRef canvas, lumo::Color color);
// A background picture (kBleedWidth x kBleedHeight) centred on the stage at the stage's scale: never
// stretched, whatever the screen. It lets presses through.
lumo::Image* StageBackground(const std::string& name, lumo::ParentRef stage, std::string_view picture);
// "SafeArea": an object over the screen's safe area on `canvas` (a root canvas), for the edge controls.
lumo::GameObject* MakeSafeArea(lumo::ParentRef canvas);
// Pins a placed object to a point of its parent: `anchor` as fractions from the parent's top-left corner
// ((1, 0) is the top-right corner), `offset` in reference pixels from there to the object's centre, y down.
void Pin(lumo::GameObject* object, lumo::Vector2 anchor, lumo::Vector2 offset);

// ---------------------------------------------------------------------------------------------------------
// 3. Pieces
// ---------------------------------------------------------------------------------------------------------

// Whether a picture takes presses (and so hides what lies under it from a tap) or lets them through.
enum class Presses { PassThrough, Take };

// An empty UI object of `size` centred at `centre` (from the parent's top-left).
lumo::GameObject* Place(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size);
// An empty UI object over its whole parent: a group shown and hidden together.
lumo::GameObject* Layer(const std::string& name, lumo::ParentRef parent);
// A picture stretched over its whole parent (no sprite for an empty `picture`); it takes presses.
lumo::Image* FullImage(const std::string& name, lumo::ParentRef parent, std::string_view picture);
// A picture of `size` centred at `centre`.
lumo::Image* Picture(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size,
                     std::string_view picture, Presses presses = Presses::PassThrough);
// A button with a picture; pressing scales it down a little, which reads as "pushed" for a child.
lumo::Button* PictureButton(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size,
                            std::string_view picture);
// A text centred in its parent, over the whole parent less `inset` on each side; it lets presses through.
lumo::Text* Label(const std::string& name, lumo::ParentRef parent, std::string_view text, int size, lumo::Color color,
                  lumo::FontStyle style = lumo::FontStyle::Bold, lumo::Vector2 inset = {0, 0});

}  // namespace kelo

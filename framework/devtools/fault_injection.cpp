#include "framework/devtools/fault_injection.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/service_container.h"
#include "framework/scenes/ads_interop.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/scene_faults.h"
#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/service_fade.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kelo {
namespace {

struct KindName {
  FaultKind kind;
  std::string_view name;
};

// Single source for the lookups in both directions and for the list in error lines. A kind left
// out here would still work through Inject, but with an empty name and out of the driver's reach.
constexpr KindName kKinds[] = {
    {FaultKind::LoadableNeverFinishes, "loadable_never_finishes"},
    {FaultKind::LoadableThrows, "loadable_throws"},
    {FaultKind::FadeCallbackThrows, "fade_callback_throws"},
    {FaultKind::SceneMissing, "scene_missing"},
    {FaultKind::AdStaysVisible, "ad_stays_visible"},
    {FaultKind::PrefsWriteFails, "prefs_write_fails"},
    {FaultKind::PrefsReadFailsOnce, "prefs_read_fails_once"},
};

// Gives way to the next frame on every turn, so the routine stays pending while the main loop
// keeps running; without the co_await the loop would hang the thread.
lumo::Routine NeverFinishes() {
  for (;;) co_await lumo::NextFrame{};
}

// The co_return is never reached, but it makes this a coroutine, so the exception belongs to the
// routine's run. A plain function would throw while Inject is still building the argument for
// Register.
lumo::Routine Fails() {
  throw std::runtime_error("injected fault: the loadable fails");
  co_return;
}

void Register(std::string_view identifier, lumo::Routine work) {
  auto loadable = std::make_shared<LoadableObject::LoadableEnumerator>(
      std::string(identifier), std::make_shared<lumo::Routine>(std::move(work)));
  loadable->LoadForNextScene();
}

// The stand-in advert: asked first at the next transition, it puts a full-screen panel above the cover,
// says a full-screen ad is on screen and never reports its close. Its panel goes when the ad counts as
// closed (the transition's ad limits tell everyone through AdsInterop).
class StandInAdvertOffer final : public ISceneOffer, public std::enable_shared_from_this<StandInAdvertOffer> {
 public:
  bool IsEmpty() override { return false; }
  // Turns false once shown, and TryShow checks the same flag again, so one injection gives at most
  // one advert.
  bool IsValid() override { return !shown_; }
  int priority() override { return 1000; }
  std::vector<std::string> ScenesList() override { return {}; }
  std::optional<std::string> OfferScene() override { return std::nullopt; }

  OfferReply TryShow(const std::string&, const std::string&) override {
    if (shown_) return OfferReply::Skipped;
    shown_ = true;
    lumo::Ref<lumo::GameObject> panel = BuildPanel();
    // The handler needs its own token to unsubscribe, but the token exists only after the
    // subscribe call returns; the shared int is captured first and filled afterwards.
    auto subscription = std::make_shared<int>(0);
    *subscription = AdsInterop::SubscribeFullscreenVisibility([panel, subscription](bool visible) {
      if (visible) return;
      if (panel) lumo::Destroy(panel.get());
      AdsInterop::UnsubscribeFullscreenVisibility(*subscription);
    });
    // Comes after subscribing; the handler ignores this true and acts on the first false.
    AdsInterop::SetFullscreenAdVisible(true);
    return OfferReply::ShowWithAds;
  }

 private:
  static lumo::GameObject* BuildPanel() {
    lumo::GameObject* root = lumo::GameObject::CreateUI(std::string(FaultInjection::stand_in_advert),
                                                        ServiceContainer::canvas()->gameObject());
    root->transform()->SetAsLastSibling();  // above the cover
    lumo::RectTransform* rect = root->rectTransform();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    auto* back = root->AddComponent<lumo::Image>();
    back->color = lumo::Color{0.15f, 0.35f, 0.55f, 1};
    back->raycastTarget = true;  // an advert takes every tap
    lumo::GameObject* label = lumo::GameObject::CreateUI("Label", root);
    label->rectTransform()->SetSizeDelta({1200, 200});
    auto* text = label->AddComponent<lumo::Text>();
    text->text = "Advert";
    text->fontSize = 96;
    text->color = lumo::Color::white();
    text->alignment = lumo::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return root;
  }

  bool shown_ = false;
};

FaultResult ReadPrefsBack() {
  // The store reads its file once; to meet the read fault now it is written and read back.
  if (!lumo::Prefs::Save()) return {false, "the preferences could not be written before reading them back"};
  // Armed after the save, so the file already holds the current values and the fault is left for
  // the read below. Setting the folder already in use makes the store read its file again at the
  // next access.
  lumo::Prefs::InjectFault(lumo::Prefs::Fault::ReadFailsOnce);
  lumo::Prefs::SetFolder(lumo::Prefs::FilePath().parent_path());
  (void)lumo::Prefs::HasKey("LEVEL");  // the read, now
  return {};
}

// Climbs the parents starting with the object itself, so the root counts as under itself; a null
// object gives false.
bool IsUnder(const lumo::GameObject* object, const lumo::GameObject* root) {
  for (const lumo::Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return {};
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (const KindName& k : kKinds)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

std::string FaultKindNames() {
  std::string names;
  for (const KindName& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
  return names;
}

// Only the read fault can report failure, when the save before it does not succeed; the other
// kinds answer ok once they are armed.
FaultResult FaultInjection::Inject(FaultKind kind) {
  lumo::Log::Warning("Fault injected: " + std::string(FaultKindName(kind)));
  switch (kind) {
    case FaultKind::LoadableNeverFinishes: Register(never_finishing_loadable, NeverFinishes()); break;
    case FaultKind::LoadableThrows: Register(failing_loadable, Fails()); break;
    case FaultKind::FadeCallbackThrows: SceneFaults::Arm(SceneFault::FadeCallbackThrows); break;
    case FaultKind::SceneMissing: SceneFaults::Arm(SceneFault::SceneMissing); break;
    case FaultKind::AdStaysVisible: SceneLoaderBase::AddOffer(std::make_shared<StandInAdvertOffer>()); break;
    case FaultKind::PrefsWriteFails: lumo::Prefs::InjectFault(lumo::Prefs::Fault::WriteFails); break;
    case FaultKind::PrefsReadFailsOnce: return ReadPrefsBack();
  }
  return {};
}

bool FaultInjection::ServiceViewsTakePointer() {
  if (AdsInterop::IsFullscreenAdVisible()) return true;
  if (ServiceFade* cover = ServiceFade::Instance(); cover && cover->gameObject()->activeInHierarchy()) return true;
  if (!ServiceContainer::HasCanvas()) return false;
  // A panel above the scene covers its middle: what a tap there reaches is a service view.
  lumo::Vector2 middle{static_cast<float>(lumo::Screen::width()) / 2, static_cast<float>(lumo::Screen::height()) / 2};
  // A 1920 by 1080 screen is probed at (960, 540), and only the topmost hit at that point counts.
  return IsUnder(lumo::UI::RaycastTop(middle), ServiceContainer::canvas()->gameObject());
}

void FaultInjection::RegisterDriverSupport() {
  lumo::DriverProbes::AddPointerBlockProbe(&FaultInjection::ServiceViewsTakePointer);
  lumo::DriverProbes::SetCommand("fault", [](const lumo::Json& request) -> lumo::Json {
    // Checked on each request rather than at registration, so the command is known in other builds
    // too but answers with an error.
    if (!lumo::Application::IsDevelopmentBuild())
      throw std::runtime_error("faults can be injected in development builds only");
    if (!request.contains("kind") || !request["kind"].is_string())
      throw std::runtime_error("fault needs \"kind\": one of " + FaultKindNames());
    std::string name = request["kind"].get<std::string>();
    std::optional<FaultKind> kind = FaultKindFromName(name);
    if (!kind) throw std::runtime_error("unknown fault kind \"" + name + "\" (one of " + FaultKindNames() + ")");
    if (FaultResult result = FaultInjection::Inject(*kind); !result) throw std::runtime_error(result.error);
    return {{"kind", name}};
  });
}

}  // namespace kelo

#include "game/locations/album.h"

#include <algorithm>

#include "game/core/audio_controller.h"
#include "platform/tween.h"

namespace game {

std::vector<lumo::Ref<lumo::GameObject>>* PositionInAlbum::Page(int page) {
  switch (page) {
    case 1: return &Scene1;
    case 2: return &Scene2;
    case 3: return &Scene3;
    case 4: return &Scene4;
    case 5: return &Scene5;
    case 6: return &Scene6;
    case 7: return &Scene7;
    case 8: return &Scene8;
    default: return nullptr;
  }
}

void PlayAnimationAlbum::Awake() {
  isStarted = false;
  if (Scenes.size() < 8)
    lumo::Log::Warning("Album: " + std::to_string(Scenes.size()) +
                       " of 8 page highlights; the missing pages light nothing");
  for (std::size_t i = 0; i < Scenes.size() && i < 8; ++i)
    if (Scenes[i]) Scenes[i]->SetActive(false);
}

const AlbumPage* PlayAnimationAlbum::Page() const {
  if (location < 0 || location >= static_cast<int>(kAlbumPages.size())) return nullptr;
  return &kAlbumPages[static_cast<std::size_t>(location)];
}

lumo::Skeleton* PlayAnimationAlbum::OwnSkeleton() const {
  auto* own = gameObject()->GetComponent<lumo::Skeleton>();
  return own && own->valid() ? own : nullptr;
}

void PlayAnimationAlbum::PlayAnimationAll() {
  if (const AlbumPage* page = Page()) PlayAnim(page->fillIdle, false);
}

void PlayAnimationAlbum::ShowAlbum() {
  lumo::Vector3 goal = FinishRun ? FinishRun->position() : lumo::Vector3{};
  lumo::Ref<PlayAnimationAlbum> self(this);
  lumo::DOMove(transform(), goal, 1).OnComplete([self] {
    if (self) self->PlayAnimation();
  });
}

void PlayAnimationAlbum::PlayAnimation() {
  if (!isStarted) {
    if (const AlbumPage* page = Page()) PlayAnim(page->animation, true);
    AudioController::PlaySound("List per", StreamGroup::FX, 1, false);
  }
  lumo::DOScale(transform(), lumo::Vector3(kAlbumShownScale, kAlbumShownScale, 1), 1);
  if (!endAnimationSubscribed_ && AlbomSkeleton && AlbomSkeleton->valid()) {
    endAnimationSubscribed_ = true;
    lumo::Ref<PlayAnimationAlbum> self(this);
    AlbomSkeleton->AddCompleteListener(
        [self](const lumo::TrackEntry& entry) {
          if (self) self->EndAnimation(entry);
        },
        this);
  }
  isStarted = true;
}

void PlayAnimationAlbum::HideAlbum() {
  if (onHidden) onHidden();
  lumo::Tweens::Kill(transform());
  transform()->SetLocalPosition(kAlbumHiddenPosition);
  transform()->SetLocalScale(lumo::Vector3(kAlbumHiddenScale, kAlbumHiddenScale, 1));
}

void PlayAnimationAlbum::PlayAnim(const std::string& nameAnimation, bool onEndBool) {
  if (nameAnimation.empty()) return;
  lumo::Skeleton* own = OwnSkeleton();
  // A missing skeleton was logged when it loaded, an unknown animation when it is asked for.
  std::shared_ptr<const lumo::TrackEntry> entry = own ? own->QueueAnimation(0, nameAnimation, false) : nullptr;
  if (!onEndBool) return;
  if (!entry) {
    // Nothing will end: light the page now, or the toys would have no slot to fly to.
    ShowSprite();
    return;
  }
  awaited_.push_back(nameAnimation);
  if (!onEndSubscribed_) {
    onEndSubscribed_ = true;
    lumo::Ref<PlayAnimationAlbum> self(this);
    own->AddCompleteListener(
        [self](const lumo::TrackEntry& ended) {
          if (self) self->OnEnd(ended);
        },
        this);
  }
}

void PlayAnimationAlbum::PlayNextAnimation(const std::string& name) {
  PlayAnim(name, true);
  AudioController::PlaySound("List per", StreamGroup::FX, 1, false);
}

void PlayAnimationAlbum::OnEnd(const lumo::TrackEntry& trackEntry) {
  // Only the end of an animation played to light the page lights it, never a fill running out before.
  auto it = std::find(awaited_.begin(), awaited_.end(), trackEntry.animation);
  if (it == awaited_.end()) return;
  awaited_.erase(it);
  ShowSprite();
}

void PlayAnimationAlbum::ShowSprite() {
  const AlbumPage* page = Page();
  if (!page) return;
  if (page->highlight < 0 || page->highlight >= static_cast<int>(Scenes.size())) {
    lumo::Log::Warning("Album: no page highlight " + std::to_string(page->highlight) + " to light");
    return;
  }
  if (auto& highlight = Scenes[static_cast<std::size_t>(page->highlight)]) highlight->SetActive(true);
}

void PlayAnimationAlbum::EndAnimation(const lumo::TrackEntry& trackEntry) {
  const std::string& name = trackEntry.animation;
  if (name.size() != 1 || name[0] < '1' || name[0] > '8') return;
  if (AlbomSkeleton) AlbomSkeleton->SetAnimation(0, name + "_Background", false);
}

namespace {

// Sorting orders: the book under the highlights and slots, and all of them under the stars.
constexpr int kAlbumOrder = 8;
constexpr int kSlotOrder = 9;

lumo::SpriteRenderer* AddSprite(lumo::GameObject* object, std::string_view picture, int order) {
  auto* r = object->AddComponent<lumo::SpriteRenderer>();
  r->sprite = lumo::Pictures::Load(picture);
  r->sortingOrder = order;
  return r;
}

// Slot places from the page picture's centre, in toy order: the toys stand on the floor of the room in the
// page's picture, where its finished drawing shows them (two more places for bigger pages, above).
constexpr lumo::Vector2 kSlotPlaces[] = {{-1.95f, -1.1f}, {0, -1.35f}, {1.95f, -1.1f}, {-1.95f, 0.9f}, {1.95f, 0.9f}};

// Inside an empty frame the toy's silhouette tells which toy goes there; it goes with the frame.
void Hint(lumo::GameObject* frame, const std::string& picture) {
  constexpr std::string_view kPicture = "/Picture";
  if (!picture.ends_with(kPicture)) return;
  lumo::GameObject* hint = lumo::GameObject::Create("Hint", frame);
  hint->transform()->SetLocalPosition(lumo::Vector3(0, 0, -0.01f));
  const std::string silhouette = picture.substr(0, picture.size() - kPicture.size()) + "/Silhouette";
  AddSprite(hint, silhouette, kSlotOrder)->color = lumo::Color{1, 1, 1, 0.45f};
}

}  // namespace

lumo::GameObject* BuildAlbum(const std::array<std::vector<std::string>, 8>& toys) {
  lumo::GameObject* album = lumo::GameObject::Create("Album");
  album->transform()->SetLocalPosition(kAlbumHiddenPosition);
  album->transform()->SetLocalScale(lumo::Vector3(kAlbumHiddenScale, kAlbumHiddenScale, 1));
  // The book and its turning pages; its root bone undoes the album's scale down to book units, the units
  // everything under "Pages" is laid out in.
  auto* book = album->AddComponent<lumo::Skeleton>();
  book->sortingOrder = kAlbumOrder;
  book->SetDataPath(kAlbumSkeleton);
  lumo::GameObject* pages = lumo::GameObject::Create("Pages", album);
  pages->transform()->SetLocalScale(
      lumo::Vector3(kAlbumBookScale / kAlbumShownScale, kAlbumBookScale / kAlbumShownScale, 1));

  auto* positions = album->AddComponent<PositionInAlbum>();
  std::vector<lumo::Ref<lumo::GameObject>> highlights;
  for (int h = 0; h < 8; ++h) {
    lumo::GameObject* highlight = lumo::GameObject::Create("Scenes" + std::to_string(h), pages);
    // The page being played always lies on the right.
    highlight->transform()->SetLocalPosition(lumo::Vector3(kAlbumPageCentre.x, kAlbumPageCentre.y, -0.01f));
    AddSprite(highlight, "Pictures/Album/Highlight", kAlbumOrder);
    highlight->SetActive(false);
    highlights.emplace_back(highlight);
  }
  for (int list = 1; list <= 8; ++list) {
    // The page's highlight: the one whose location uses this list.
    int h = 0;
    for (const AlbumPage& p : kAlbumPages)
      if (p.list == list) h = p.highlight;
    const std::vector<std::string>& pictures = toys[static_cast<std::size_t>(list - 1)];
    const int n = static_cast<int>(std::min(pictures.size(), std::size(kSlotPlaces)));
    std::vector<lumo::Ref<lumo::GameObject>>& slots = *positions->Page(list);
    for (int kind = 0; kind < 2; ++kind)
      for (int i = 0; i < n; ++i) {
        const int number = kind * n + i;
        lumo::GameObject* slot = lumo::GameObject::Create("Scene" + std::to_string(list) + "_" + std::to_string(number),
                                                          highlights[static_cast<std::size_t>(h)].get());
        slot->transform()->SetLocalPosition(lumo::Vector3(kSlotPlaces[i].x, kSlotPlaces[i].y, -0.01f));
        AddSprite(slot, kind == 0 ? std::string_view("Pictures/Album/Slot") : std::string_view(pictures[i]),
                  kSlotOrder);
        if (kind == 0) Hint(slot, pictures[static_cast<std::size_t>(i)]);
        if (kind == 1) slot->SetActive(false);
        slots.emplace_back(slot);
      }
  }
  lumo::GameObject* finish = lumo::GameObject::Create("FinishRun");
  finish->transform()->SetPosition(lumo::Vector3(0, -0.85f, 0));
  auto* play = album->AddComponent<PlayAnimationAlbum>();
  play->FinishRun = finish->transform();
  play->Scenes = highlights;
  play->AlbomSkeleton = book;
  return album;
}

}  // namespace game

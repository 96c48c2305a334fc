/*
 * Holds the tables that the shared scene code walks, and the behaviour that does not fit into
 * them: the kid room's random sounds, the garden's drops, the lighthouse's two dialogues and a
 * separate animation cycle for Mama. Within a table, `next` and the skip entries name steps by
 * their position in `steps`, so inserting or moving a step means renumbering both. Locations are
 * known by an index from 0 to 7, which LocationTableOf and AddLocationScene map separately, so the
 * two must keep the same order. The dialogues reuse the chain's helpers, with Phrase giving the
 * length and After waiting for it.
 */
#include "game/locations/location_scenes.h"

#include <array>

#include "game/progress/progress_services.h"
#include "platform/app.h"

namespace game {

// Step labels are the driver's names of the steps: the walk's end "A", then the NamesPhrase a step sets
// ("phrase1" ...), or a letter where a step sets none; a step only a skip reaches ends in "-skip".

const LocationTable PlayAnimationsLumoChildrenRoomTable{
    .name = "PlayAnimationsLumoChildrenRoom",
    .track = 0,
    .music = nullptr,
    .albumWait = 3,
    .afterAlbum = 0,
    .clips = {"lu-3", "lu-4", "lu-12"},
    .second = "PRPlay",
    .walkSound = "dzi1",
    .walkGroup = StreamGroup::VOICE,
    .peppeRun = true,
    .watchSecond = true,
    .steps =
        {
            {.label = "A",
             .skip = 1,
             .lumo = "SayCycle",
             .clip = "lu-3",
             .stopSound = "dzi1",
             .laterSound = "dzi2",
             .next = 1,
             .flags = kPeppeRunOff},
            {.label = "phrase1",
             .namePhrase = 0,
             .lumo = "Idle2",
             .second = "PRRedCar",
             .sounds = {"dzi3", "dzi1"},
             .delay = 0.633,
             .next = 2,
             .flags = kMoveTable},
            {.label = "phrase2",
             .namePhrase = 1,
             .lumo = "SayCycle",
             .second = "PRRedCarIdle",
             .secondLoop = true,
             .clip = "lu-4",
             .next = 3},
            {.label = "phrase3", .namePhrase = 2, .lumo = "Idle2", .second = "PRRedToGreen", .delay = 1.2, .next = 4},
            {.label = "phrase4",
             .namePhrase = 3,
             .second = "PRGreenCarIdle",
             .secondTrack = 1,
             .sounds = {"dzi3", "dzi1"},
             .delay = 2,
             .next = 5},
            {.label = "phrase5",
             .namePhrase = 4,
             .lumo = "Idle2",
             .second = "PRGreenOnFloor",
             .flags = kPeppePlay | kChangeShine},
        },
    .skipLogs = true,
    .skipMovesTable = true,
    .skips = {{0, 2}, {1, 3}, {2, 4, true}, {3, 5, false, 2}},
    .rules =
        {
            {"PRPlay", RuleIf::PlayOrRun, "PRPlay", false, nullptr, 1, false, RuleDoes::RandomSound},
            {"PRPlay", RuleIf::Always, "PRPlayToIdle"},
            {"PRPlayToIdle", RuleIf::NotWillCandy, "PRIdle", true},
            {"PRPlayToIdle", RuleIf::WillCandy, "PRCandyIdle2", false, nullptr, 1, false, RuleDoes::CandyPhrase},
            {"PRGreenOnFloor", RuleIf::Always, "PRPlayStart"},
            {"PRPlayStart", RuleIf::Always, "PRPlay"},
            {"PRCandyIdle2", RuleIf::Always, "PRCandyIdle"},
            {"PRCandyIdle", RuleIf::WillCandy, "PRCandyIdle", false, "dzi4"},
            {"PRCandyIdle", RuleIf::NotWillCandy, "PRPlayStart"},
        },
    .sayAnimation = "Say",
};

// Steps 1 and 2 are two endings of the same chain. Left alone, step 0 leads to step 1 when "lu-17"
// is over. NamePhrase is 0 from the start, so a tap before that picks {0, 2}, and step 2 also sets
// skip to 2. Both endings carry kMoveTable, so skipMovesTable can stay off.
const LocationTable PlayAnimationsLumoKitchenTable{
    .name = "PlayAnimationsLumoKitchen",
    .track = 1,
    .music = nullptr,
    .albumWait = 4,
    .afterAlbum = 1,
    .clips = {"lu-17"},
    .steps =
        {
            {.label = "A", .skip = 1, .lumo = "SayCycle", .clip = "lu-17", .next = 1},
            {.label = "phrase1", .namePhrase = 0, .lumo = "Idle2", .flags = kChangeShine | kMoveTable},
            {.label = "phrase1-skip", .namePhrase = 0, .skip = 2, .lumo = "Idle2", .flags = kChangeShine | kMoveTable},
        },
    .skips = {{0, 2}},
};

// The looping "Leo masina" is not stopped when the walk ends; it runs on under the first phrase
// until step 1 stops it. "SpeakMiddle" then repeats itself until step 2 sets IsPeppePlay, after
// which its next end leads to "SpeakEnd", and the end of that starts the sound again at 0.6. A tap
// during "du-1" runs step 3 instead, which sets "SpeakEnd" directly.
const LocationTable PlayAnimationsLumoTatoRoomTable{
    .name = "PlayAnimationsLumoTatoRoom",
    .track = 0,
    .music = nullptr,
    .albumWait = 4,
    .afterAlbum = 1,
    .clips = {"lu-28", "du-1"},
    .second = "Idle1",
    .secondLoop = true,
    .walkSound = "Leo masina",
    .walkVolume = 0.6f,
    .peppeRun = true,
    .openDoor = true,
    .watchSecond = true,
    .steps =
        {
            {.label = "phrase1",
             .namePhrase = 0,
             .skip = 1,
             .lumo = "SayCycle",
             .clip = "lu-28",
             .next = 1,
             .flags = kPeppeRunOff},
            {.label = "phrase2",
             .namePhrase = 1,
             .lumo = "Idle2",
             .second = "SpeakStart",
             .clip = "du-1",
             .stopSound = "Leo masina",
             .next = 2,
             .flags = kMoveTable},
            {.label = "C", .namePhrase = 1, .skip = 2, .flags = kPeppePlay | kChangeShine},
            {.label = "C-skip", .skip = 2, .second = "SpeakEnd", .flags = kPeppePlay | kChangeShine},
        },
    .skipLogs = false,
    .skipMovesTable = true,
    .skips = {{0, 1}, {1, 3}},
    .rules =
        {
            {"SpeakStart", RuleIf::Always, "SpeakMiddle"},
            {"SpeakMiddle", RuleIf::PeppePlay, "SpeakEnd"},
            {"SpeakMiddle", RuleIf::NotPeppePlay, "SpeakMiddle"},
            {"SpeakEnd", RuleIf::Always, "Idle1", true, "Leo masina", 0.6f, true},
        },
};

// One step without a clip, so the search begins as soon as the walk ends. No step sets `skip`,
// which stays 0, and taps are therefore ignored.
const LocationTable PlayAnimationsLumoHouseInstrumentsTable{
    .name = "PlayAnimationsLumoHouseInstruments",
    .track = 1,
    .music = nullptr,
    .albumWait = 4,
    .afterAlbum = 1,
    .openDoor = true,
    .steps = {{.label = "A", .lumo = "Idle1", .flags = kChangeShine | kMoveTable}},
};

// While IsSayBaba is set, "Say" follows itself and turns the drops off at each end. Once a last
// step clears the flag, the next end leads through "Idle4" and "Idle5" to the looping "Idle1". A
// tap during "lu-40" runs step 3, which still plays "gm-1" and sets NamePhrase to 1, so another
// tap then runs step 4 and ends the chain.
const LocationTable PlayAnimationsLumoGardenTable{
    .name = "PlayAnimationsLumoGarden",
    .track = 0,
    .music = "fon les",
    .albumWait = 4,
    .afterAlbum = 1,
    .clips = {"gm-1", "lu-40"},
    .second = "Idle1",
    .secondLoop = true,
    .watchSecond = true,
    .watchEvents = true,
    .steps =
        {
            {.label = "A", .skip = 1, .lumo = "SayCycle", .clip = "lu-40", .next = 1, .flags = kPeppeRunOff},
            {.label = "phrase1",
             .namePhrase = 0,
             .lumo = "Idle2",
             .second = "Say",
             .clip = "gm-1",
             .next = 2,
             .flags = kSayBabaOn | kMoveTable},
            {.label = "phrase2", .namePhrase = 1, .lumo = "Idle2", .flags = kPeppePlay | kSayBabaOff | kChangeShine},
            {.label = "phrase2-skip",
             .namePhrase = 1,
             .lumo = "Idle2",
             .second = "Say",
             .clip = "gm-1",
             .next = 4,
             .flags = kSayBabaOn | kMoveTable},
            {.label = "end-skip", .skip = 2, .lumo = "Idle2", .flags = kPeppePlay | kSayBabaOff | kChangeShine},
        },
    .skipMovesTable = true,
    .skips = {{0, 3}, {1, 4}},
    .rules =
        {
            {"Say", RuleIf::SayBaba, "Say", false, nullptr, 1, false, RuleDoes::DropsOff},
            {"Say", RuleIf::NotSayBaba, "Idle4"},
            {"Idle4", RuleIf::Always, "Idle5"},
            {"Idle5", RuleIf::Always, "Idle1", true},
        },
};

// The same single step as the house instruments, with music added and no door. Taps do nothing
// here either, since `skip` stays 0.
const LocationTable PlayAnimationsLumoGorodTable{
    .name = "PlayAnimationsLumoGorod",
    .track = 1,
    .music = "fon les",
    .albumWait = 4,
    .afterAlbum = 1,
    .steps = {{.label = "A", .lumo = "Idle1", .flags = kChangeShine | kMoveTable}},
    .saysLogs = true,
};

// A tap while "lu-72" plays kills the pending step 1 before step 2 is run, so the search is
// started once on either path.
const LocationTable PlayAnimationsLumoDvorTable{
    .name = "PlayAnimationsLumoDvor",
    .track = 1,
    .music = nullptr,
    .albumWait = 4,
    .afterAlbum = 1,
    .clips = {"lu-72"},
    .steps =
        {
            {.label = "A", .skip = 1, .lumo = "Say", .clip = "lu-72", .next = 1},
            {.label = "B", .lumo = "Idle1", .flags = kChangeShine | kMoveTable},
            {.label = "phrase1-skip", .namePhrase = 0, .skip = 2, .lumo = "Idle2", .flags = kChangeShine | kMoveTable},
        },
    .skips = {{0, 2}},
    .sayAnimation = "Say",
};

// Steps 0 to 3 set NamePhrase to their own index, and the skip entries pair each of these values
// with the step after it: a tap at NamePhrase 2 runs step 3. A tap thus moves one phrase on
// instead of ending the introduction. The last step sets skip to 2, which closes the skip. "gu-3",
// "gu-4", "lu-90" and "lu-91" appear in no step; they are listed so that the dialogues below find
// them loaded.
const LocationTable PlayAnimationsLumoMajakTable{
    .name = "PlayAnimationsLumoMajak",
    .track = 0,
    .music = "fon more",
    .albumWait = 4,
    .afterAlbum = 1,
    .clips = {"gu-1", "gu-2", "gu-3", "gu-4", "lu-83", "lu-90", "lu-91"},
    .second = "Idle",
    .peppeRun = true,
    .watchSecond = true,
    .steps =
        {
            {.label = "phrase1",
             .namePhrase = 0,
             .skip = 1,
             .lumo = "Idle1",
             .second = "SayStart1",
             .delay = 0.3,
             .next = 1,
             .flags = kPeppeRunOff},
            {.label = "phrase2",
             .namePhrase = 1,
             .second = "SayMiddle1",
             .secondLoop = true,
             .clip = "gu-1",
             .next = 2,
             .flags = kMoveTable},
            {.label = "phrase3",
             .namePhrase = 2,
             .lumo = "SayCycle",
             .second = "Idle4",
             .secondLoop = true,
             .clip = "lu-83",
             .next = 3},
            {.label = "phrase4",
             .namePhrase = 3,
             .lumo = "Idle2",
             .second = "SayMiddle1",
             .secondLoop = true,
             .clip = "gu-2",
             .next = 4},
            {.label = "E", .skip = 2, .second = "Idle4", .secondLoop = true, .flags = kPeppePlay | kChangeShine},
        },
    .skipMovesTable = true,
    .skips = {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
    .rules = {{"SayMiddle1", RuleIf::Always, "Idle4", true}},
};

const LocationTable& LocationTableOf(int index) {
  // The order must match the cases of AddLocationScene: 4 is the garden in both.
  static const std::array<const LocationTable*, 8> tables = {
      &PlayAnimationsLumoChildrenRoomTable, &PlayAnimationsLumoKitchenTable,
      &PlayAnimationsLumoTatoRoomTable,     &PlayAnimationsLumoHouseInstrumentsTable,
      &PlayAnimationsLumoGardenTable,       &PlayAnimationsLumoGorodTable,
      &PlayAnimationsLumoDvorTable,         &PlayAnimationsLumoMajakTable};
  // An index outside 0 to 7 throws std::out_of_range; a negative one becomes a huge unsigned value
  // and is caught the same way.
  return *tables.at(static_cast<std::size_t>(index));
}

LocationScene* AddLocationScene(lumo::GameObject& object, int index) {
  switch (index) {
    case 0: return object.AddComponent<PlayAnimationsLumoChildrenRoom>();
    case 1: return object.AddComponent<PlayAnimationsLumoKitchen>();
    case 2: return object.AddComponent<PlayAnimationsLumoTatoRoom>();
    case 3: return object.AddComponent<PlayAnimationsLumoHouseInstruments>();
    case 4: return object.AddComponent<PlayAnimationsLumoGarden>();
    case 5: return object.AddComponent<PlayAnimationsLumoGorod>();
    case 6: return object.AddComponent<PlayAnimationsLumoDvor>();
    case 7: return object.AddComponent<PlayAnimationsLumoMajak>();
    // Unlike LocationTableOf, an unknown index gives null here, so the caller has to test the
    // result.
    default: return nullptr;
  }
}

// --- the kid room ----------------------------------------------------------------------------------------

void PlayAnimationsLumoChildrenRoom::FixedUpdate() {
  // Counts fixed updates, not seconds, and stops at 0, where playRandonSound may play again.
  if (timer > 0) --timer;
}

void PlayAnimationsLumoChildrenRoom::playRandonSound() {
  // The rule asks for a sound whenever "PRPlay" repeats; requests that come before the pause has
  // run out are dropped, not queued.
  if (timer > 0) return;
  timer = timerPause;
  // Both ends of the range are included, so the draw is 1 to 5 and the index below 0 to 4;
  // kRandomSounds needs at least five entries.
  k = std::uniform_int_distribution<int>(1, 5)(random);
  AudioController::PlaySound(kRandomSounds[k - 1], StreamGroup::FX, 1, false);
}

void PlayAnimationsLumoChildrenRoom::DoRule(RuleDoes does) {
  // OnEnd calls this after it has set the rule's next animation, so the sound or phrase
  // accompanies that animation. The length that Phrase returns is not used, as no step waits for
  // it.
  if (does == RuleDoes::RandomSound)
    playRandonSound();
  else if (does == RuleDoes::CandyPhrase)
    Phrase("lu-12", false);
  else
    LocationScene::DoRule(does);
}

// --- the garden ------------------------------------------------------------------------------------------

void PlayAnimationsLumoGarden::OnEvent(const lumo::TrackEntry& entry, std::string_view event) {
  // Both the event and the animation must match. Any other event of this skeleton counts as not
  // watering and turns the drops off below.
  const bool waters = event == "OnStart" && entry.animation == "Idle1";
  if (waters) AudioController::PlaySound("Polivalka", StreamGroup::FX, 1, false);
  if (!part) {
    // The flag is static, so the warning comes once per program run, even when the garden is
    // entered again. The watering sound has already been started by then and does not depend on
    // the drops.
    static bool told = false;
    if (!told) lumo::Log::Warning("PlayAnimationsLumoGarden: no watering drops (part)");
    told = true;
    return;
  }
  // A limit of 0 stops new drops without touching the particle object itself, so the next watering
  // can raise it to 100 again.
  part->maxParticles = waters ? 100 : 0;
}

// --- the lighthouse --------------------------------------------------------------------------------------

void PlayAnimationsLumoMajak::Dialog(Toy& toy) {
  SetLumo("SayCycle", true);
  // A missing clip still gives 1 second here and in the answer below, so FinishDialog is reached
  // after about 2 seconds even with both voices absent.
  const double first = Phrase("lu-90", true);
  lumo::Ref<PlayAnimationsLumoMajak> self(this);
  // The delayed calls hold the toy as a plain pointer, so it must stay alive until both phrases
  // are over.
  Toy* t = &toy;
  After(first, [this, t] {
    SetSecond("SayMiddle1", true);
    SetLumo("Idle1", true);
    const double second = Phrase("gu-3", true);
    // The second wait is nested because its length is known once the answer has been started.
    After(second, [this, t] {
      // The level is looked up again at this moment, since it may have gone during the phrases;
      // the closing animations are set either way.
      if (LocationLevel* l = level()) l->FinishDialog(*t);
      SetSecond("Idle4", true);
      SetLumo("SayCycle", true);
    });
  });
}

// Has the same two-part shape as Dialog, but ends by leaving for another scene and does not call
// FinishDialog. Lumo gets no new animation for his first phrase and keeps the one he is in.
void PlayAnimationsLumoMajak::Dialog2(Toy&) {
  const double first = Phrase("lu-91", true);
  After(first, [this] {
    SetSecond("SayMiddle1", true);
    SetLumo("Idle1", true);
    const double second = Phrase("gu-4", true);
    After(second, [this] {
      SetSecond("Idle4", true);
      // Runs when the answer's wait is over, so the change of scene does not cut the phrase short.
      progress_services::SwitchToScene("Lac");
    });
  });
}

// --- Mama ------------------------------------------------------------------------------------------------

namespace {
struct MamaNext {
  const char* ended;
  const char* next;
};
// The first four rows form a ring: "CookingSalt" leads back to "Cooking". "Say" leaves the ring
// for "Idle1", which has no row of its own, so nothing follows when that one ends.
constexpr MamaNext kMamaCycle[] = {{"Cooking", "CookingEat"},
                                   {"CookingEat", "CookingPepper"},
                                   {"CookingPepper", "CookingSalt"},
                                   {"CookingSalt", "Cooking"},
                                   {"Say", "Idle1"}};
}  // namespace

const char* PlayAnimationsMama::Next(std::string_view ended) const {
  for (const MamaNext& m : kMamaCycle)
    if (ended == m.ended) return says ? "Say" : m.next;
  return nullptr;
}

void PlayAnimationsMama::Start() {
  CharacterAnimation = GetComponent<lumo::Skeleton>();
  if (!CharacterAnimation) {
    lumo::Log::Warning("PlayAnimationsMama: no skeleton on \"" + gameObject()->name() + "\"");
    // Without a skeleton no listener is added and no animation set, so the object stays as it is.
    return;
  }
  lumo::Ref<PlayAnimationsMama> self(this);
  CharacterAnimation->AddCompleteListener(
      [self](const lumo::TrackEntry& e) {
        // The listener may be called after this component or its skeleton reference is gone, so
        // both are tested before use.
        if (!self || !self->CharacterAnimation) return;
        // Animations are set without looping, and their end calls this listener again, which keeps
        // the cycle going. Null leaves the skeleton alone.
        if (const char* next = self->Next(e.animation)) self->CharacterAnimation->SetAnimation(0, next, false);
      },
      this);
  // The first animation starts the cycle. It is set after the listener is in place, so its end is
  // not missed.
  CharacterAnimation->SetAnimation(0, "Cooking", false);
}

}  // namespace game

// MainSceneCtrl: creation, start-up, the per-frame tap routing, the saved record, the title menu's
// handlers, the dialogs opened from menu buttons and the start of the tutorial.
#include "game/MainSceneCtrl.h"

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/SaveStore.h"
#include "engine/StringTables.h"
#include "engine/SystemLanguage.h"
#include "game/AppRecordStore.h"
#include "game/Dialogs.h"
#include "game/EffectGroupCtrl.h"
#include "game/FriendDialog.h"
#include "game/GridGroupCtrl.h"
#include "game/Localization.h"
#include "game/Notices.h"
#include "game/OverlayCanasCtrl.h"
#include "game/tutorial/OverviewTutorial.h"
#include "game/tutorial/TutorialCtrl.h"
#include "rules/Const.h"

namespace game {

namespace {

// Looks the key up in the game's string table with no arguments. The result stays optional and
// goes to the dialogs as it is, so a caller that needs a plain string has to handle the empty case
// itself.
std::optional<std::string> Text(const char* key) {
    return Localization::GetLocalizedString(MainSceneCtrl::STRING_TABLE_NAME, key, {});
}

}  // namespace

// --- Saved settings ---

void MainSceneCtrl::Save() {
    // Without a store the settings still work for the session; they are just never written.
    if (saveStore == nullptr) {
        return;
    }
    // Load sets this flag and the saving code never clears it, so after a partly read record every
    // later Save ends here and changes last only for the session.
    if (keepStoredRecord) {
        spdlog::error("saved settings: not saved, the stored record that could not be read whole is kept");
        return;
    }
    // The values are matched to the record's fields by position, here and in Load. Swapping two of
    // the same type, such as the launch count and the level, would still compile and store each
    // under the other's field.
    SaveAppRecord(*saveStore, SAVE_KEY_APP,
                  {appLaunchCnt, unmute, lv, multiPlayNotice, nickname, rating, histories, msaa});
}

void MainSceneCtrl::Load() {
    if (saveStore == nullptr) {
        spdlog::info("saved settings: none stored, starting from the defaults");
        return;
    }
    // Seeded with the current values, so a field the store does not fill comes back unchanged and
    // the copy below needs no checks for each field.
    AppRecord record{appLaunchCnt, unmute, lv, multiPlayNotice, nickname, rating, histories, msaa};
    // The next save would replace the only copy of what could not be read: then it leaves it in place.
    if (!LoadAppRecord(*saveStore, SAVE_KEY_APP, record)) {
        keepStoredRecord = true;
    }
    // Copied back even when the read failed: whatever could be read is used for this session,
    // although it will not be saved again.
    appLaunchCnt = record.appLaunchCnt;
    unmute = record.unmute;
    lv = record.lv;
    multiPlayNotice = record.multiPlayNotice;
    nickname = record.nickname;
    rating = record.rating;
    histories = record.histories;
    msaa = record.msaa;
}

// --- Engine entry points ---

void MainSceneCtrl::Awake() {
    eventSystem = &GetEngine().GetEventSystem();
    GetEngine().GetInput().SetMultiTouchEnabled(false);
    audioSource = Object().GetBehaviour<engine::AudioSource>();
    // A language source set before creation is kept; the environment is only the fallback.
    if (!systemLanguage) {
        systemLanguage = [] { return engine::SystemLanguageFromEnvironment(); };
    }
}

void MainSceneCtrl::Start() {
    // Start-up runs as a routine because it has to wait across frames for the string tables and
    // the fade. Callers can tell that it is done by StartedUp, not by Start having returned.
    StartRoutine(StartUpRoutine());
}

engine::Routine MainSceneCtrl::StartUpRoutine() {
    scene = SCENE::TITLE;
    Load();
    // Silence a muted game from its first frame, not only once the title has faded in.
    ApplyMasterVolume();
    gridGroupCtrl->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
    // Hides the texts at once (alpha 0 over 0 seconds), so none shows before the tables are ready
    // and the language is chosen. They fade in further down.
    overlayCanvasCtrl->FadeTitleMenuTexts(0.0f, 0.0f);
    OnBackHome();
    // The tables may not exist yet, so the wait covers both null and not ready. The dereference
    // right after it relies on this.
    co_await engine::WaitUntil{[] {
        const engine::StringTables* tables = Localization::GetStringTables();
        return tables != nullptr && tables->IsReady();
    }};
    engine::StringTables& tables = *Localization::GetStringTables();
    const std::optional<std::string> language = systemLanguage();
    // The Japanese locale is taken by position, as the second one available, so the order of the
    // locales matters. The size check guards that index; with a single locale the selection stays
    // as it was.
    if (language == "ja" && tables.AvailableLocales().size() > 1) {
        tables.SetSelectedLocale(tables.AvailableLocales()[1]);
    }
    co_await engine::WaitForSeconds{0.5f};
    overlayCanvasCtrl->FadeTitleMenuTexts(1.0f, 0.5f);
    overlayCanvasCtrl->SetUnmute(unmute);
    ApplyMasterVolume();
    if (audioSource != nullptr && !audioSource->IsPlaying()) {
        audioSource->Play();
    }
    // Stops at the cap: at 999999 the sum is 1000000 and the minimum gives 999999 again, so the
    // counter can neither grow past it nor overflow.
    appLaunchCnt = std::min(appLaunchCnt + 1, MAX_APP_LAUNCH_COUNT);
    Save();
    startedUp = true;
    // The request is emptied before it is acted on, so it opens once. If both a review and a join
    // are waiting, only the review opens and the join code stays where it is.
    if (reviewOnStart) {
        OpenReview(*std::exchange(reviewOnStart, std::nullopt));
    } else if (joinOnStart) {
        JoinFriendByCode(*std::exchange(joinOnStart, std::nullopt));
    }
}

void MainSceneCtrl::OnEnable() {
    if (relay == nullptr) {
        return;
    }
    // The session is made on the first enable and kept through later disables, while the relay
    // callbacks below are installed anew each time. They use the session without a null check,
    // which holds because it exists from here on.
    if (session == nullptr) {
        OnlineSession::Hooks hooks;
        hooks.startGame = [this](const std::optional<std::string>& initial) { StartGame(initial); };
        hooks.leaveWithDialog = [this](const char* messageKey) {
            scene = SCENE::TITLE;  // nothing of the search acts any more; the dialog leads to the title
            LeaveWithDialog(messageKey);
        };
        hooks.showTime = [this](rules::Player::TEAM turn, float remaining) {
            overlayCanvasCtrl->ShowTime(turn, remaining, TIME_LIMIT_IN_SECONDS);
        };
        hooks.showAway = [this](std::optional<int> secondsLeft) {
            overlayCanvasCtrl->ShowOpponentAway(secondsLeft);
        };
        hooks.newState = [this] {
            return random != nullptr ? rules::GameState(*random) : rules::GameState();
        };
        hooks.showCode = [this](const std::string& code) {
            // A code can arrive after the person has left the connecting screen; it must not bring
            // the dialog back then.
            if (scene == SCENE::CONNECTING) {
                shownLink = friendLink ? friendLink(code) : std::string();
                ShowFriendDialog(*overlayCanvasCtrl, FRIEND_STEP::WAITING, std::nullopt, code,
                                 shownLink.empty() ? std::nullopt : std::optional<std::string>(shownLink));
            }
        };
        hooks.rematchChanged = [this] { ShowRematch(); };
        hooks.rematchAgreed = [this] { StartRematch(); };
        session = std::make_shared<OnlineSession>(*this, *relay, std::move(hooks));
    }
    net::RelayCallbacks callbacks;
    callbacks.onServiceReady = [this] { OnServiceReady(); };
    callbacks.onConnectionClosed = [this](net::DisconnectCause cause) { OnConnectionClosed(cause); };
    callbacks.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
        OnCreateRoomFailed(code, message);
    };
    callbacks.onRoomJoined = [this] { OnRoomJoined(); };
    callbacks.onOpponentEntered = [this](const net::PlayerInfo& player) { OnOpponentEntered(player); };
    callbacks.onOpponentLeft = [this](const net::PlayerInfo& player) { OnOpponentLeft(player); };
    callbacks.onOpponentAway = [this](const net::PlayerInfo& player, uint32_t graceMs) {
        session->OnOpponentAway(player, graceMs);
    };
    callbacks.onOpponentBack = [this](const net::PlayerInfo& player) { session->OnOpponentBack(player); };
    callbacks.onRoomCode = [this](const std::string& code) { session->OnRoomCode(code); };
    callbacks.onCodeJoinFailed = [this](net::ErrorCode code, const std::string& message) {
        session->OnCodeJoinFailed(code, message);
    };
    callbacks.onCodeExpired = [this] { session->OnCodeExpired(); };
    relay->SetCallbacks(std::move(callbacks));
    // The receiver's number is kept because OnDisable needs it to remove this same receiver.
    eventReceiver =
        relay->AddEventReceiver([this](const net::NetworkEvent& event) { OnNetworkEvent(event); });
}

void MainSceneCtrl::OnDisable() {
    if (relay == nullptr) {
        return;
    }
    // Empty callbacks replace the ones that capture this controller, so the relay no longer calls
    // into it while it is disabled.
    relay->SetCallbacks({});
    relay->RemoveEventReceiver(eventReceiver);
}

void MainSceneCtrl::Update() {
    // Comes before the tutorial check, which returns early in all other scenes; placed after it,
    // online play would get no service during a match.
    if (relay != nullptr) {
        relay->Service();
    }
    if (scene != SCENE::TUTORIAL || !GetEngine().GetInput().PrimaryPointerWentDown()) {
        return;
    }
    // False means the tutorial still has something to show, so the tap is used up by turning the
    // page.
    if (!tutorialCtrl->NextPageOrTutorial()) {
        return;
    }
    // Asked for before a match: that match starts now, so the question is not asked twice in a row.
    const std::optional<bool> next = std::exchange(matchAfterTutorial, std::nullopt);
    // Three cases: none returns to the title, true starts online play, false starts a match
    // against the computer at the chosen level.
    if (!next) {
        OnBackHome();
    } else if (*next) {
        StartMultiPlay();
    } else {
        StartSinglePlay(std::nullopt);
    }
}

// --- Title menu ---

void MainSceneCtrl::OnLvChanged(int32_t value) {
    // With four level names, 0 to 3 pass; -1 or 4 is logged and leaves both the level and the
    // saved record untouched.
    if (value < 0 || value >= static_cast<int32_t>(LV_NAMES.size())) {
        spdlog::warn("level {} does not exist; keeping {}", value, lv);
        return;
    }
    lv = value;
    Save();
}

void MainSceneCtrl::OnNicknameChanged(const std::string& value) {
    nickname = value.empty() ? std::string(DEFAULT_NICKNAME) : value;
    Save();
}

void MainSceneCtrl::OnStartPlay(bool multiPlay) {
    // A second tap while the title fades out must not start a second match.
    if (scene != SCENE::TITLE) {
        return;
    }
    if (multiPlay && relay == nullptr) {
        spdlog::warn("online play has no relay service in this build");
        return;
    }
    // Captures by value because the dialog's button keeps a copy and may call it long after this
    // method has returned.
    const auto start = [this, multiPlay] {
        if (multiPlay) {
            StartMultiPlay();
        } else {
            StartSinglePlay(std::nullopt);
        }
    };
    // Any recorded win or loss skips the question: 0 wins and 1 loss add up to 1, so play starts
    // at once. Only a sum of 0 offers the tutorial first.
    if (histories.TotalWins() + histories.TotalLoses() != 0) {
        start();
    } else {
        overlayCanvasCtrl->SetTextOn2ButtonDialog(
            Text("PLAY_OR_TUTORIAL"), Text("NO"),
            [this, start] {
                // Checked again at the tap, since the scene may have changed while the dialog was
                // open, for example through a first tap on one of its buttons.
                if (scene == SCENE::TITLE) {
                    start();
                }
            },
            Text("YES"),
            [this, multiPlay] {
                if (scene == SCENE::TITLE) {
                    // Must come before the two lines below: it clears the pending match and the
                    // tutorial's flag, so setting them earlier would lose the person's choice and
                    // end on the title.
                    OnStartTutorial();
                    matchAfterTutorial = multiPlay;
                    tutorialCtrl->leadsToMatch = true;
                }
            });
        overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                              OverlayCanasCtrl::CANVAS_GROUP_2BUTTON_DIALOG);
    }
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
}

void MainSceneCtrl::OnSound() {
    unmute = !unmute;
    overlayCanvasCtrl->SetUnmute(unmute);
    Save();
    ApplyMasterVolume();
}

void MainSceneCtrl::ApplyMasterVolume() {
    // Muting only turns the master volume to 0. The music keeps playing silently, so unmuting
    // picks it up in the middle of the track.
    GetEngine().GetSystem<engine::AudioSystem>().SetMasterVolume(unmute ? 1.0f : 0.0f);
}

void MainSceneCtrl::ChangeAudioClip(const std::shared_ptr<const engine::AudioClip>& audioClip) {
    // The same clip is left alone, so asking for the music already set does not restart it from
    // the beginning.
    if (audioSource == nullptr || audioSource->Clip() == audioClip) {
        return;
    }
    audioSource->SetClip(audioClip);
    audioSource->Play();
}

void MainSceneCtrl::OnMultiPlayNotice(bool value) {
    multiPlayNotice = value;
    Save();
}

void MainSceneCtrl::ShowMultiPlayNotice() {
    ShowTitleNotice(*overlayCanvasCtrl, Text("MULTI_PLAY_NOTIFIACATION_DETAIL"));
}

void MainSceneCtrl::ShowHistory() {
    overlayCanvasCtrl->ShowHistory(histories);
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU,
                                          OverlayCanasCtrl::CANVAS_GROUP_HISTORY);
}

// --- Dialogs ---

void MainSceneCtrl::ShowLicense() {
    overlayCanvasCtrl->SetTextOn1ButtonDialog(std::string(LICENSE_TEXT), Text("CLOSE"), [this] {
        overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG,
                                              OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU);
    });
    // Below the fixed M+ sentence, the notices of everything else the game ships and links.
    overlayCanvasCtrl->SetSmallPrintOnMultiButtonDialog(OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG,
                                                        LicenceNotice(LICENSE_TEXT));
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU,
                                          OverlayCanasCtrl::CANVAS_GROUP_1BUTTON_DIALOG);
}

void MainSceneCtrl::ShowExitDialog() {
    if (match == nullptr || !match->Running() || mode == MODE::Tutorial) {
        return;  // only a running match can be quit
    }
    ShowQuestion(*overlayCanvasCtrl, Text("EXIT_DETAIL"), Text("EXIT"), [this] { OnExitGame(); });
}

// --- Tutorial ---

void MainSceneCtrl::OnStartTutorial() {
    // The drag code reads this mode to refuse drops and to keep units from being draggable during
    // the lesson.
    mode = MODE::Tutorial;
    matchAfterTutorial.reset();  // from "How to play": back to the title at the end
    tutorialCtrl->leadsToMatch = false;
    // The title's blossoms (or a result's confetti or rain) do not drift over the lesson.
    effectGroupCtrl->HideEffect(EffectGroupCtrl::EFFECT_ALL);
    // Leaves from all groups because the tutorial can be entered from the title menu or from the
    // two-button dialog.
    overlayCanvasCtrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL,
                                          OverlayCanasCtrl::CANVAS_GROUP_TUTORIAL);
    tutorialCtrl->StartTutorial(*this, {std::make_shared<OverviewTutorial>()});
    // From here on Update passes taps to the tutorial, which has been started by then.
    scene = SCENE::TUTORIAL;
}

}  // namespace game

// MainSceneCtrl: the presenter of the game's one scene. It keeps the screen state and the person's
// saved settings, and it turns what the current Match decides into what the board and the overlay
// show: start-up and the saved record, the title menu's handlers and dialogs, the start of a match,
// the person's drags, the opponent's actions shown, and the end with the result panel. The rules of a
// match and its endings are the Match's; online play's relay, checks and clocks the OnlineSession's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ai/BasePlayerAI.h"
#include "ai/SearchPlayerAI.h"
#include "engine/AudioClip.h"
#include "engine/Behaviour.h"
#include "engine/PointerHandlers.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "game/BoardShow.h"
#include "game/IUnitDragReceiver.h"
#include "game/Match.h"
#include "game/OnlineSession.h"
#include "net/RelayService.h"
#include "records/HistorySet.h"
#include "rules/GameResult.h"
#include "rules/GameState.h"
#include "rules/Player.h"
#include "rules/Random.h"

namespace engine {
class AudioSource;
class EventSystem;
class SaveStore;
}  // namespace engine

namespace game {

class EffectGroupCtrl;
class GridCtrl;
class GridGroupCtrl;
class MultiPlayAI;
class OverlayCanasCtrl;
class PlayerCtrl;
class PlayerGroupCtrl;
class ReviewCtrl;
class TutorialCtrl;

class MainSceneCtrl : public engine::BehaviourOf<MainSceneCtrl>, public IUnitDragReceiver {
  public:
    enum class SCENE : int32_t { TITLE, PLAYER_TURN, OPPOSITE_TURN, GAME_END, CONNECTING, TUTORIAL };
    enum class MODE : int32_t { Single = 0, Multi = 1, Tutorial = 2 };

    // "4": the turn events carry the turn they belong to, and the joiner answers the INIT with READY.
    static constexpr const char* APP_VERSION_FOR_MULTI_PLAY = "4";
    static constexpr float TIME_LIMIT_IN_SECONDS = 20.0f;
    static constexpr float TIME_LIMIT_BUFFER_IN_SECONDS = 1.0f;
    static constexpr const char* DEFAULT_NICKNAME = "Nickname";
    static constexpr int32_t DEFAULT_RATING = 1500;
    static constexpr int32_t RATING_WINDOW = 50;
    static constexpr int32_t MAX_RATING_WINDOW = 400;
    static constexpr const char* ELO_PROP_KEY = "C0";
    static constexpr const char* LOBBY_NAME = "customSqlLobby";
    // Ratings outside this range are no player's (32 points a match at most): refused from a peer.
    static constexpr int32_t MIN_VALID_RATING = 0;
    static constexpr int32_t MAX_VALID_RATING = 4000;
    // The waiting side ends the opponent's turn on its own only this long after the turn's limit: the
    // mover's own timer decides a time-out (and announces it), so both devices agree on the result.
    static constexpr float DROPOUT_GRACE_IN_SECONDS = 20.0f;
    static constexpr const char* SAVE_KEY_APP = "App";
    // The levels in the order of ai::MakeLevelPlayerAI; Master, the fourth, came after the first
    // three, so saved level indices and records of those keep their meaning.
    static constexpr std::array<const char*, 4> LV_ABBREVIATED_NAMES{"Norm", "VH", "NM", "MS"};
    static constexpr std::array<const char*, 4> LV_NAMES{"Normal", "Very Hard", "Nightmare", "Master"};
    static constexpr const char* MULTI_NAME = "Multi Play";
    static constexpr std::array<const char*, 5> HISTORY_NAMES{LV_NAMES[0], LV_NAMES[1], LV_NAMES[2],
                                                              LV_NAMES[3], MULTI_NAME};
    static constexpr int32_t MAX_APP_LAUNCH_COUNT = 999999;
    static constexpr const char* PLAYER_CUSTOM_PROPERTY_RATING = "rating";
    static constexpr int32_t BGM_TITLE = 0;
    static constexpr int32_t BGM_GAME = 1;
    static constexpr const char* STRING_TABLE_NAME = "GameText";
    // The draw's detail on the result panel: a fixed text, the same in every language.
    static constexpr const char* DRAW_DETAIL = "The same position occurs three times.";
    // The opponent's action is shown this long after the person's move or attack has played out
    // (its search runs meanwhile), so it never sets off while the person's unit still glides.
    static constexpr float OPPONENT_PAUSE_SECONDS = 0.5f;
    // The deciding move is held this long, with its line or fallen unit marked and the victory and
    // fall poses playing, before the result panel covers the board (not an ending decided off the
    // board: a time-out, a departure, no action).
    static constexpr float GAME_END_HOLD_SECONDS = 1.5f;
    static constexpr const char* LICENSE_TEXT =
        "This software is using M+ FONTS, licensed under SIL Open Font License.";

    // --- Set in the scene ---
    OverlayCanasCtrl* overlayCanvasCtrl = nullptr;
    GridGroupCtrl* gridGroupCtrl = nullptr;
    PlayerGroupCtrl* playerGroupCtrl = nullptr;
    EffectGroupCtrl* effectGroupCtrl = nullptr;
    TutorialCtrl* tutorialCtrl = nullptr;
    ReviewCtrl* reviewCtrl = nullptr;
    std::vector<std::shared_ptr<const engine::AudioClip>> bgms;  // BGM_TITLE and BGM_GAME

    // --- State ---
    engine::EventSystem* eventSystem = nullptr;  // taken at creation
    SCENE scene = SCENE::TITLE;
    // The current match; replaced at each match start, kept after its end. Held by pointer, so the
    // units the views observe stay where they are until the views are replaced too. (Shared only so
    // that the behaviour stays copyable for the engine; the controller is never copied.)
    std::shared_ptr<rules::GameState> gameState;
    // Shared with the worker that runs its search, so it outlives a search still running at exit.
    std::shared_ptr<ai::BasePlayerAI> playerAI;
    MODE mode = MODE::Single;
    int32_t appLaunchCnt = 0;
    bool unmute = true;
    int32_t lv = 0;
    int32_t playingLv = 0;
    bool multiPlayNotice = true;
    std::string nickname = DEFAULT_NICKNAME;
    int32_t rating = DEFAULT_RATING;
    int32_t previousRating = 0;
    std::optional<int32_t> otherPlayerRating;
    records::HistorySet histories{std::vector<std::string>(HISTORY_NAMES.begin(), HISTORY_NAMES.end())};
    // The window's chosen multisampling, kept for the program that opens the window; none: its choice.
    std::optional<int32_t> msaa;
    engine::AudioSource* audioSource = nullptr;  // taken at creation
    engine::RoutineHandle checkNumOfPlayersRoutine;
    engine::RoutineHandle gameEndRoutine;

    // --- Services, set by the program that builds the scene ---
    // Where "App" is kept; none: nothing is loaded or saved.
    engine::SaveStore* saveStore = nullptr;
    // Draws the set-ups of new matches and seeds the opponents' shuffles; none: the random device.
    rules::Random* random = nullptr;
    // The device's language code ("ja"), or none.
    std::function<std::optional<std::string>()> systemLanguage;
    // The relay service of online play; none: online play is not offered. Serviced once per frame here.
    net::RelayService* relay = nullptr;
    // In a browser: the link that opens the page straight into joining a code, and how to share it;
    // none elsewhere (the code alone is shown).
    std::function<std::string(const std::string& code)> friendLink;
    std::function<void(const std::string& link)> shareLink;

    // --- Saved settings (key "App") ---
    // Stores the saved fields, replacing the previous record.
    void Save();
    // Reads the stored record's fields into the saved fields; absent or unusable ones keep their values.
    void Load();

    // --- Engine entry points ---
    void Awake() override;
    void Start() override;
    // Services the relay, then routes a tap to the tutorial while it is shown.
    void Update() override;
    // Takes the relay's callbacks and events while enabled.
    void OnEnable() override;
    void OnDisable() override;

    // --- The current match and online play, for callers that look (tests, the autoplayer) ---
    // The current or last match; none before the first.
    const Match* CurrentMatch() const { return match.get(); }
    // Online play's session; none without a relay.
    const OnlineSession* Session() const { return session.get(); }
    // True once the start-up has shown the title (its texts fading in, the launch counted).
    bool StartedUp() const { return startedUp; }

    // --- Match start and turn loop ---
    // A match against the computer at `playingLv` (none: the chosen `lv`).
    void StartSinglePlay(std::optional<int32_t> playingLv);
    // Creates the match for the current mode; outside the tutorial starts its first turn. The serialized
    // state is used only by online play.
    void StartGame(const std::optional<std::string>& serializedGameState);
    // Ends the current turn: the rules decide with none; with `timeout`, a win of the person ends the
    // match as the opponent's failure to act, a loss as the person's own time-out.
    void EndTurn(const std::optional<rules::GameResult>& timeout);
    // Plays the computer opponent's turn (fire and forget).
    engine::Task<> RunAI();

    // --- Online play (the session's, through these entry points) ---
    void StartMultiPlay();
    // --- Play a friend and rematch (MainSceneCtrlFriend.cpp) ---
    // The title's "Play a friend": the choice of making a code or entering one.
    void OnPlayFriend();
    void OnCreateCode();
    void OnEnterCode();
    // Joins with the code typed; one that is not a code is refused in the dialog, without connecting.
    void OnJoinCode();
    // Straight to joining the room of `code` (a link that carries it), from the title.
    void JoinFriendByCode(const std::string& code);
    // A friend's room code to join once start-up has shown the title (the page's ?join=).
    std::optional<std::string> joinOnStart;
    // Cancel in the friend dialog: back to the title, leaving a room made for a code.
    void OnCancelFriend();
    // Share in the friend dialog: the link of the code shown, to the phone's share sheet.
    void OnShareLink();
    // Rematch on the result panel: the opponent is asked; both asking starts the next match.
    void OnRematch();
    // (Re)connects with the version, the nickname and the rating.
    void Connect();
    void OnServiceReady();
    // One join-or-create on the relay with every rating window at once.
    void JoinRoom();
    // The room this side creates when nothing fits: two players, C0 the rating, shown in the lobby.
    net::RoomOptions CreateRoom() const;
    void OnCreateRoomFailed(net::ErrorCode code, const std::string& message);
    void OnRoomJoined();
    void OnOpponentEntered(const net::PlayerInfo& newPlayer);
    void OnOpponentLeft(const net::PlayerInfo& otherPlayer);
    void OnConnectionClosed(net::DisconnectCause cause);
    void OnCancelConnecting();
    void OnNetworkEvent(const net::NetworkEvent& event);
    // The lobby filters of a search, narrowest first: half-widths RATING_WINDOW to MAX_RATING_WINDOW,
    // then none.
    static std::vector<std::optional<std::string>> MatchFilters(int32_t rating) {
        return OnlineSession::MatchFilters(rating);
    }
    static bool IsValidRating(int32_t rating) {
        return rating >= MIN_VALID_RATING && rating <= MAX_VALID_RATING;
    }

    // --- Move and attack execution (legality is the caller's) ---
    void MoveUnit(PlayerCtrl& playerCtrl, GridCtrl& to);
    // The playerIndex-th unit of `team` in the order of gameState's units.
    void MoveUnit(int32_t playerIndex, rules::Player::TEAM team, rules::Point to);
    // Completes when the attack has been shown.
    engine::Task<> Attack(PlayerCtrl& playerCtrl, GridCtrl& to, bool runAnimation);
    // Started and not awaited.
    void Attack(int32_t playerIndex, rules::Player::TEAM team, rules::Point to, bool runAnimation);

    // --- Dragging and selection ---
    void OnBeginUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) override;
    void OnUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) override;
    // Starts the drop and returns.
    void OnEndUnitDrag(engine::PointerEventData& eventData, glm::vec3 position) override;
    engine::Task<> OnEndUnitDragRoutine(engine::PointerEventData eventData, glm::vec3 position);
    // With a value every unit's highlight is set to it; without, the units that can act are highlighted.
    void SetSelection(std::optional<bool> force);
    // Poses, sizes and drag handlers for the turn, then the highlights.
    void SetAnimationsAndDD();

    // --- Game end ---
    // Settles and saves; `dropout` when the person leaves the match early.
    void EndGame(bool dropout);
    // Fills and shows the result panel.
    void ShowGameEnd();
    void OnNextGame();
    void OnBackHome();
    // Puts the result panel aside, so the final board shows, until the next tap (OnBoardViewed).
    void OnViewBoard();
    void OnBoardViewed();
    // Quits the running match as a loss and returns to the title.
    void OnExitGame();
    // Leaves the relay at a match's end: online, tells the opponent of a regular end (not after
    // `dropout`) and disconnects gracefully; otherwise drops the notice connection.
    void Disconnect(bool dropout);

    // --- Title menu ---
    void OnLvChanged(int32_t value);
    void OnNicknameChanged(const std::string& nickname);
    void OnStartPlay(bool multiPlay);
    void OnSound();
    void OnMultiPlayNotice(bool value);
    void ShowMultiPlayNotice();
    void ShowHistory();
    void ShowLicense();
    void ShowExitDialog();
    void OnStartTutorial();

    // --- Review ---
    // A shared match's code to open once start-up has shown the title (the program's --review, the
    // page's ?match=).
    std::optional<std::string> reviewOnStart;
    // The result panel's Review: the match just ended, step by step; its Back returns to the panel.
    void OnReview();
    // The review of a shared match over the title; a code that does not decode, or whose moves break
    // the rules, shows why over the title instead and changes nothing. True when it opened.
    bool OpenReview(std::string_view code);

    // The master volume rule: 1 when `unmute`, else 0.
    void ApplyMasterVolume();

    // --- Hint (single play, the person's turn) ---
    // The level whose search the hint shows: Very Hard.
    static constexpr int32_t HINT_LEVEL = 1;
    // What a hint showed: the unit ringed and its target cell marked; nothing is moved.
    struct Hint {
        std::string unitId;
        rules::Point to;
        rules::Player::Action::TYPE type = rules::Player::Action::TYPE::MOVE;
    };
    // Searches the person's position off the frames as the computer would, then shows its action.
    void OnHint();
    // The last hint shown, and the search that found it (its recipe makes a twin); none before one.
    const std::optional<Hint>& LastHint() const { return lastHint; }
    const std::shared_ptr<ai::SearchPlayerAI>& HintSearch() const { return hintSearch; }
    int32_t HintsUsed() const { return hintsUsed; }

  private:
    // Set when the stored record was not read whole and no copy of it could be kept: saves are skipped.
    bool keepStoredRecord = false;
    engine::Routine CheckNumOfPlayersRoutine();
    // A new match for the current mode, the previous one ended first (left for the title if it ran).
    std::shared_ptr<Match> NewMatch();
    // The presenter's answers to the match's changes.
    void OnMatchTurn(Match& which);
    void OnMatchDecided(Match& which);
    void OnMatchEnded(Match& which, Match::OUTCOME outcome);
    // An online search for a friend: a private room made (no code) or joined by code.
    void StartFriendPlay(const std::optional<std::string>& code);
    // The result panel's Rematch and its line, as the session says the rematch stands.
    void ShowRematch();
    // Both asked for a rematch: a new match in the same room.
    void StartRematch();
    // Leaves the relay and shows the one-button dialog with the message, its button back to the title.
    void LeaveWithDialog(const char* messageKey);
    // The board shows an action the match has applied; the match hears when it is done.
    engine::Task<> ShowOpponentAction(std::shared_ptr<Match> which, Match::Played played);
    // The board's showing, attached to the scene's views.
    BoardShow& Board();

    int eventReceiver = 0;
    bool startedUp = false;
    std::string shownLink;  // the friend's link the dialog shows, for Share
    // Hints shown in the current match (single play), counted once per turn.
    int32_t hintsUsed = 0;
    std::optional<int32_t> hintedTurn;
    std::optional<Hint> lastHint;
    std::shared_ptr<ai::SearchPlayerAI> hintSearch;
    bool hintSearching = false;
    engine::Task<> ShowHint(std::shared_ptr<Match> which);
    // The play the person chose before the tutorial it was offered (true: online), started when the
    // tutorial ends; none: the tutorial ends on the title.
    std::optional<bool> matchAfterTutorial;
    std::shared_ptr<Match> match;
    std::shared_ptr<OnlineSession> session;
    // A key of the result panel's detail replacing the result type's (the opponent left).
    std::optional<std::string> resultNotice;

    // The previous match's state, kept until the next match start so that the views it replaces
    // (destroyed at the end of the frame) never observe a freed state.
    std::shared_ptr<rules::GameState> retiredGameState;
    // The opponent's actions being shown now; the end of a match waits for them.
    int32_t actionsShown = 0;
    BoardShow board;

    engine::Routine StartUpRoutine();
    // The end of a match on the board: the last action plays out, the winners and losers take their
    // poses, the deciding cells are marked, and after a moment the result panel comes.
    engine::Routine GameEndRoutine();
    void NextGame();
    void ChangeAudioClip(const std::shared_ptr<const engine::AudioClip>& audioClip);
    // The record of the match in `histories`: the level's, or the online one.
    records::HistorySet::History& MatchHistory();
    std::string MatchHistoryName() const;
    PlayerCtrl* DraggedView(const engine::PointerEventData& eventData) const;
    void SetInput(bool enabled);
};

}  // namespace game

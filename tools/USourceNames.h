// The names the movie source format gives to the stream's codes: object
// kinds, skin items, event actions and button commands. The build and the
// extract commands read and write them through these tables alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "loader/UMovieTags.h"
#include "loader/UPSTags.h"

namespace tvsrc {

struct TNamedCode {
  const char* Name;
  int32_t Code;
};

inline constexpr TNamedCode kObjectKinds[] = {
    {"pointer", MOT_MouseCursorInfo},
    {"note", MOT_Note},
    {"balloon", MOT_Balloon},
    {"picture", MOT_Picture},
    {"click-area", MOT_ClickArea},
    {"key-area", MOT_KeyArea},
    {"success-message", MOT_SuccessMessage},
    {"error-message", MOT_ErrorMessage},
    {"hyperlink", MOT_Hyperlink},
    {"pause-button", MOT_PauseButton},
    {"text-area", MOT_TextArea},
    {"attractor", MOT_AtAttractor},
    {"text-object", MOT_TextObject},
    {"rubber", MOT_Rubber},
    {"teletype", MOT_Teletype},
    {"teletype-stub", MOT_TeletypeStub},
    {"quiz-question", MOT_QuizQuestion},
    {"quiz-button", MOT_QuizButton},
    {"quiz-answer", MOT_QuizAnswer},
    {"drag-drop", MOT_DDSimulator},
    {"clip", MOT_SWFClip},
    {"shape", MOT_Shape},
    {"rollover", MOT_Rollover},
    {"popup", MOT_Popup},
    {"quiz-rating-header", MOT_QuizRatingHeader},
    {"quiz-text-area", MOT_QuizTextArea},
    {"sound", MOT_Sound},
};

inline constexpr TNamedCode kSkinItemKinds[] = {
    {"button", PST_Button}, {"logo", PST_Logo}, {"decorator", PST_Decorator}, {"progress-bar", PST_ProgressBar},
    {"slider", PST_Slider},
};

inline constexpr TNamedCode kEventActions[] = {
    {"goto", MEA_GoToSlide},
    {"url", MEA_OpenURL},
    {"close", MEA_Close},
    {"none", MEA_Empty},
};

inline constexpr TNamedCode kButtonCommands[] = {
    {"first", PSC_FirstSlide}, {"previous", PSC_PreviousSlide}, {"play", PSC_Play},       {"pause", PSC_Pause},
    {"next", PSC_NextSlide},   {"last", PSC_LastSlide},         {"info", PSC_InfoDialog}, {"close", PSC_Close},
};

inline const char* NameOfCode(std::span<const TNamedCode> table, int32_t nCode) {
  for (const TNamedCode& e : table)
    if (e.Code == nCode) return e.Name;
  return nullptr;
}

inline std::optional<int32_t> CodeOfName(std::span<const TNamedCode> table, const std::string& sName) {
  for (const TNamedCode& e : table)
    if (sName == e.Name) return e.Code;
  return std::nullopt;
}

// "a, b or c": the names a field takes, for error messages.
inline std::string NamesList(std::span<const TNamedCode> table) {
  std::string s;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) s += i + 1 == table.size() ? " or " : ", ";
    s += table[i].Name;
  }
  return s;
}

}  // namespace tvsrc

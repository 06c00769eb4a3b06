#pragma once
// The menu's screen, popup and entrance kinds. Their numbers are fixed: other parts of the
// game and the scene data name them, by name or by number.
#include <string_view>

#include "engine/scene/field_traits.h"

namespace game {

enum class UIScreenType { Main = 0, Settings, Store, UserProfile, Loading, Arsenal, DailyBonus, Achievements };
inline constexpr int kScreenTypeCount = 8;

enum class UIPopupType { OneButtonPopup = 0, TwoButtonPopup, ThreeButtonPopup, LoadingPopup };

// The side a sliding popup enters from.
enum class PopupInEffects { Left = 0, Right, Top, Bottom };

// "Main", "Settings", ...; "Unknown" for a number outside the list.
std::string_view screenTypeName(UIScreenType type);

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::UIScreenType> {
  static constexpr std::pair<const char*, game::UIScreenType> values[] = {
      {"Main", game::UIScreenType::Main},
      {"Settings", game::UIScreenType::Settings},
      {"Store", game::UIScreenType::Store},
      {"UserProfile", game::UIScreenType::UserProfile},
      {"Loading", game::UIScreenType::Loading},
      {"Arsenal", game::UIScreenType::Arsenal},
      {"DailyBonus", game::UIScreenType::DailyBonus},
      {"Achievements", game::UIScreenType::Achievements}};
};
template <>
struct EnumNames<game::UIPopupType> {
  static constexpr std::pair<const char*, game::UIPopupType> values[] = {
      {"OneButtonPopup", game::UIPopupType::OneButtonPopup},
      {"TwoButtonPopup", game::UIPopupType::TwoButtonPopup},
      {"ThreeButtonPopup", game::UIPopupType::ThreeButtonPopup},
      {"LoadingPopup", game::UIPopupType::LoadingPopup}};
};
template <>
struct EnumNames<game::PopupInEffects> {
  static constexpr std::pair<const char*, game::PopupInEffects> values[] = {{"Left", game::PopupInEffects::Left},
                                                                            {"Right", game::PopupInEffects::Right},
                                                                            {"Top", game::PopupInEffects::Top},
                                                                            {"Bottom", game::PopupInEffects::Bottom}};
};
}  // namespace engine

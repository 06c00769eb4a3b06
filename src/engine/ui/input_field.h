#pragma once
// A one-line text entry (the player's name). A tap focuses it and the platform's keyboard
// feeds it through UiInput; typed text goes at the end. Every change is checked against the
// content type and the length limit (counted in characters, not bytes), whether it comes from
// the keyboard or from setText. Focus ends on submit, on a tap elsewhere, or when it is
// switched off, and then onEndEdit hears the final text.
#include <string>
#include <string_view>

#include "engine/ui/selectable.h"

namespace engine::ui {

enum class ContentType { Standard, IntegerNumber, Alphanumeric };

class InputField : public Selectable {
 public:
  UiKind uiKind() const override { return UiKind::InputField; }

  Handle<Text> textComponent;   // shows the text
  Handle<Graphic> placeholder;  // shown while the text is empty
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // Keeps what the content type allows, up to the limit; listeners hear it when it changed.
  void setText(std::string_view text);
  void setTextWithoutNotify(std::string_view text);
  int characterLimit() const { return limit_; }  // 0: no limit
  void setCharacterLimit(int limit);
  ContentType contentType() const { return contentType_; }
  void setContentType(ContentType type);

  bool isFocused() const { return focused_; }
  void activate();
  void deactivate();
  // Keyboard input while focused (UiInput routes it here).
  void insert(std::string_view utf8);
  void backspace();
  void submit() { deactivate(); }

  void awake() override;
  void onDisable() override;
  bool pointerClick(const PointerEvent& e) override;

  static void describe(TypeBuilder<InputField>& t);

 private:
  // Appends what may be appended of s to out (content rules and limit).
  void appendValid(std::string& out, std::string_view s) const;
  void changed(std::string next, bool notify);

  std::string text_;
  int limit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  bool focused_ = false;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::ContentType> {
  static constexpr std::pair<const char*, ui::ContentType> values[] = {
      {"Standard", ui::ContentType::Standard},
      {"IntegerNumber", ui::ContentType::IntegerNumber},
      {"Alphanumeric", ui::ContentType::Alphanumeric}};
};
}  // namespace engine

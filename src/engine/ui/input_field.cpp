/*
 * Filters, stores and announces the text of a one-line entry. Text from setText, the keyboard or
 * loaded data passes through appendValid and then changed, which updates the label and placeholder
 * before listeners hear of it. Backspace only shortens text that was already filtered, so it goes
 * straight to changed. Focus gates insert and backspace, and UiInput is told whenever it moves.
 */
#include "engine/ui/input_field.h"

#include <cctype>

#include "engine/scene/world.h"
#include "engine/ui/ui_input.h"

namespace engine::ui {

void InputField::appendValid(std::string& out, std::string_view s) const {
  // Counting starts from what out already holds, so with a limit of 5, "abc" plus "defg" gives
  // "abcde". Rejected characters use up none of the limit.
  std::size_t count = utf8Length(out);
  while (!s.empty()) {
    if (limit_ > 0 && count >= static_cast<std::size_t>(limit_)) return;
    const std::string_view cp = utf8Next(s);
    const auto c = static_cast<unsigned char>(cp[0]);
    bool ok = true;
    switch (contentType_) {
      case ContentType::IntegerNumber:
        // A minus sign is taken only as the first character, so "1-2" becomes "12", while a lone
        // "-" is accepted.
        ok = cp.size() == 1 && ((c >= '0' && c <= '9') || (c == '-' && out.empty()));
        break;
      case ContentType::Alphanumeric:
        ok = cp.size() == 1 && std::isalnum(c);
        break;
      default:
        ok = c >= 0x20 && c != 0x7F;  // one line: no control characters
        break;
    }
    if (!ok) continue;
    out.append(cp);
    ++count;
  }
}

void InputField::changed(std::string next, bool notify) {
  const bool differs = next != text_;
  text_ = std::move(next);
  // The label and placeholder are refreshed even when the text is the same, which awake relies on
  // to show the loaded text.
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
  if (differs && notify) onValueChanged.invoke(text_);
}

void InputField::setText(std::string_view text) {
  std::string next;
  appendValid(next, text);
  changed(std::move(next), true);
}

void InputField::setTextWithoutNotify(std::string_view text) {
  std::string next;
  appendValid(next, text);
  changed(std::move(next), false);
}

void InputField::setCharacterLimit(int limit) {
  limit_ = std::max(0, limit);
  // Filters the present text again: lowering the limit to 3 cuts "abcdef" to "abc" and notifies
  // listeners.
  setText(std::string(text_));
}

void InputField::setContentType(ContentType type) {
  contentType_ = type;
  setText(std::string(text_));
}

void InputField::awake() {
  // Data may hold anything; the field starts with what its own rules allow.
  if (limit_ < 0) limit_ = 0;
  setTextWithoutNotify(std::string(text_));
}

void InputField::activate() {
  if (focused_ || !isInteractable()) return;
  focused_ = true;
  world().system<UiInput>().focusChanged(this);
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before the calls out, so a deactivate made from within them returns at once and
  // onEndEdit is not invoked twice for one focus.
  focused_ = false;
  world().system<UiInput>().focusChanged(nullptr);
  onEndEdit.invoke(text_);
}

void InputField::insert(std::string_view utf8) {
  if (!focused_) return;
  std::string next = text_;
  appendValid(next, utf8);
  changed(std::move(next), true);
}

void InputField::backspace() {
  if (!focused_ || text_.empty()) return;
  // Back over one whole character.
  std::size_t cut = text_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  // For "aé" (bytes 61 C3 A9) cut starts at 2, steps back off the continuation byte A9 to 1, and
  // leaves "a".
  changed(text_.substr(0, cut), true);
}

void InputField::onDisable() {
  deactivate();
  Selectable::onDisable();
}

bool InputField::pointerClick(const PointerEvent&) {
  if (!isInteractable()) return false;
  activate();
  return true;
}

void InputField::describe(TypeBuilder<InputField>& t) {
  describeSelectable(t);
  t.field("text", &InputField::text_);
  t.field("characterLimit", &InputField::limit_).atLeast(0);
  t.field("contentType", &InputField::contentType_);
  t.field("textComponent", &InputField::textComponent);
  t.field("placeholder", &InputField::placeholder);
  t.field("onValueChanged", &InputField::onValueChanged);
  t.field("onEndEdit", &InputField::onEndEdit);
}

ROTLINE_BEHAVIOUR(InputField) { InputField::describe(t); }

}  // namespace engine::ui

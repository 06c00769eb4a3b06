#pragma once
// The player's cash and gold. Every change to either balance goes through here, so each one
// is logged with its reason and none can wrap: amounts arrive as 64-bit numbers, and the
// store's capped add keeps a balance between 0 and the int maximum. Session rewards, and the
// store, upgrades, achievements, chest and daily bonus, all pay and spend through it.
#include <cstdint>
#include <string_view>

namespace game {

enum class Currency { Cash, Gold };

class Wallet {
 public:
  // The stored key of a currency (gameCashKey, gameGoldKey).
  static const char* keyOf(Currency currency);
  static const char* nameOf(Currency currency);

  // The balance. A negative stored value (a tampered save) is logged and reset to 0.
  static int balance(Currency currency);

  // Adds a reward. A negative amount pays nothing; a balance that would pass the int maximum
  // stops there. Returns what the balance actually rose by.
  static int pay(Currency currency, std::int64_t amount, std::string_view reason);

  static bool canAfford(Currency currency, std::int64_t price);
  // Takes the price when the balance covers it. When it does not (or the price is negative)
  // nothing changes, the refusal is logged and the answer is false: the caller shows its
  // "not enough" message.
  [[nodiscard]] static bool spend(Currency currency, std::int64_t price, std::string_view reason);
};

// An amount clamped into what a balance can hold: 0 to the int maximum.
int saturatedAmount(std::int64_t amount);
// a * b for non-negative factors, saturated the same way.
int saturatedProduct(std::int64_t a, std::int64_t b);

}  // namespace game

/*
 * Moves the two stored balances up and down through static calls that keep no state of their own.
 * Reads here pass through balance, which resets a negative value, so pay and spend work on a
 * figure of zero or more. Both take 64-bit amounts and narrow them to int only after bounding
 * them.
 */
#include "game/economy/wallet.h"

#include <limits>
#include <string>

#include "engine/core/log.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "economy";
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

using GC = GameConfiguration;
}  // namespace

int saturatedAmount(std::int64_t amount) {
  if (amount <= 0) return 0;
  return static_cast<int>(amount > kIntMax ? kIntMax : amount);
}

int saturatedProduct(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  // Dividing first tests the product without computing it, so the 64-bit multiply cannot overflow
  // either. With b at 1000000000 the quotient is 2: an a of 2 gives 2000000000, an a of 3 gives
  // the int maximum.
  if (a > kIntMax / b) return static_cast<int>(kIntMax);
  return saturatedAmount(a * b);
}

const char* Wallet::keyOf(Currency currency) { return currency == Currency::Cash ? GC::gameCashKey : GC::gameGoldKey; }

const char* Wallet::nameOf(Currency currency) { return currency == Currency::Cash ? "cash" : "gold"; }

int Wallet::balance(Currency currency) {
  const int stored = GC::GetIntegerGameKeyValue(keyOf(currency));
  if (stored >= 0) return stored;
  engine::log::warn(kTag, std::string("stored ") + keyOf(currency) + " is negative (" + std::to_string(stored) +
                              "); it is reset to 0");
  GC::SetIntegerGameKeyValue(keyOf(currency), 0);
  return 0;
}

int Wallet::pay(Currency currency, std::int64_t amount, std::string_view reason) {
  if (amount < 0) {
    engine::log::warn(kTag, std::string("refused to pay a negative ") + nameOf(currency) + " amount " +
                                std::to_string(amount) + " for " + std::string(reason));
    return 0;
  }
  const int before = balance(currency);
  // The capped add keeps the sum in range; the amount itself is clamped to what the add takes.
  GC::SetVariableIntegerGameKeyValue(keyOf(currency), saturatedAmount(amount));
  // Read back instead of computed, since the cap may cut the reward: at 10 below the int maximum,
  // paying 50 returns 10.
  const int after = balance(currency);
  engine::log::info(kTag, "+" + std::to_string(after - before) + " " + nameOf(currency) + " for " +
                              std::string(reason) + " (now " + std::to_string(after) + ")");
  return after - before;
}

bool Wallet::canAfford(Currency currency, std::int64_t price) { return price >= 0 && balance(currency) >= price; }

bool Wallet::spend(Currency currency, std::int64_t price, std::string_view reason) {
  if (price < 0) {
    engine::log::warn(kTag, std::string("refused a negative ") + nameOf(currency) + " price " + std::to_string(price) +
                                " for " + std::string(reason));
    return false;
  }
  // A negative price was refused above with its own warning, so a refusal here means too little is
  // held. A price of 0 passes and returns true.
  if (!canAfford(currency, price)) {
    engine::log::info(kTag, std::string("not enough ") + nameOf(currency) + " for " + std::string(reason) + ": " +
                                std::to_string(price) + " asked, " + std::to_string(balance(currency)) + " held");
    return false;
  }
  // price <= balance <= int maximum, so the negation fits.
  GC::SetVariableIntegerGameKeyValue(keyOf(currency), -static_cast<int>(price));
  engine::log::info(kTag, "-" + std::to_string(price) + " " + nameOf(currency) + " for " + std::string(reason) +
                              " (now " + std::to_string(balance(currency)) + ")");
  return true;
}

}  // namespace game

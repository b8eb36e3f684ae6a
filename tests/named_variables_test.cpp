// The host's rule for shared names: the first registration owns the name,
// later ones wait in line, and bound records always point at the current
// owner's word or at nothing.
#include <gtest/gtest.h>

#include "core/named_variables.h"

namespace {

using host::NamedVariables;

// A record may be bound before anyone owns the name. It stays null until the first registration
// fills it in.
TEST(NamedVariables, SecondRegistrationWaitsAndTakesOverWhenTheFirstWithdraws) {
  NamedVariables names;
  std::uint32_t first = 1, second = 2;
  int owner_a = 0, owner_b = 0, reader = 0;  // identities: only their addresses matter
  gauge::MODULE_VAR record{};
  names.bind(&record, "tas", &reader);
  EXPECT_EQ(record.var_ptr, nullptr);
  names.register_name("tas", &first, &owner_a);
  // owner_b's registration waits behind owner_a, so the record keeps pointing at first.
  names.register_name("tas", &second, &owner_b);
  EXPECT_EQ(record.var_ptr, &first);
  EXPECT_EQ(names.read("tas"), 1);
  names.unregister_name("tas", &owner_a);
  EXPECT_EQ(record.var_ptr, &second);
  EXPECT_EQ(names.read("tas"), 2);
  // forget withdraws owner_b from every name it holds. With nobody left waiting, the record goes
  // back to null and the snapshot is empty.
  names.forget(&owner_b);
  EXPECT_EQ(record.var_ptr, nullptr);
  EXPECT_EQ(names.read("tas"), std::nullopt);
  EXPECT_TRUE(names.snapshot().empty());
}

TEST(NamedVariables, WithdrawingANameYouDoNotOwnChangesNothing) {
  NamedVariables names;
  std::uint32_t word = 5;
  int owner = 0, stranger = 0;
  names.register_name("seats", &word, &owner);
  names.unregister_name("seats", &stranger);
  // "smok" was never registered, and withdrawing it is ignored just as a stranger's withdrawal is.
  names.unregister_name("smok", &owner);
  EXPECT_EQ(names.read("seats"), 5);
}

TEST(NamedVariables, ForgettingAReaderDropsItsBindings) {
  NamedVariables names;
  std::uint32_t word = 1, other = 2;
  int owner = 0, next_owner = 0, reader = 0;
  gauge::MODULE_VAR record{};
  names.register_name("abr", &word, &owner);
  names.bind(&record, "abr", &reader);
  // Once the reader is forgotten, later changes of owner leave the record on the word it held at
  // that moment.
  names.forget(&reader);
  names.unregister_name("abr", &owner);
  names.register_name("abr", &other, &next_owner);
  EXPECT_EQ(record.var_ptr, &word) << "a forgotten reader's record is no longer touched";
}

TEST(NamedVariables, SnapshotReadsWordsAsSignedIntegers) {
  NamedVariables names;
  std::uint32_t word = 0xFFFFFFFF;
  int owner = 0;
  names.register_name("windfact", &word, &owner);
  // The word is reinterpreted as a signed 32-bit value, so 0xFFFFFFFF reads as -1.
  EXPECT_EQ(names.snapshot().at("windfact"), -1);
}

}  // namespace

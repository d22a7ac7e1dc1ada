#pragma once

// gtest prints a failing case's parameter; a case of a table prints as its name instead of bytes.
// Bring it in with `using test::PrintTo;` where the case types are declared.

#include <ostream>

namespace wbu::manager::test {

template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

}  // namespace wbu::manager::test

// Describing a record that extends another whose members sit at the same JSON level
// (CategoryDetail extends Category): memberOf<CategoryDetail>(&Category::ID) is the base's
// member as a member of the derived record, which is what its field(...) description needs.
#pragma once

namespace plovrin::api {

template <class Derived, class Base, class M>
constexpr M Derived::*memberOf(M Base::*member) {
  return member;
}

}  // namespace plovrin::api

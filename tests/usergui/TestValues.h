// Values as scripts hand them to setproperty, for the property tests.
#pragma once

#include <string>
#include <utility>

#include "interpreter/Values.h"

namespace usergui::testing_values {

inline TolvoParser::TReturnValue Number(double v) {
  TolvoParser::TReturnValue r;
  r.SetNumber(v);
  return r;
}

inline TolvoParser::TReturnValue Text(std::string s) {
  TolvoParser::TReturnValue r;
  r.SetString(std::move(s));
  return r;
}

}  // namespace usergui::testing_values

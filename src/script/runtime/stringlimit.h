#pragma once
// The longest string a script may build, in either language. Longer is the languages' error
// 14 "Out of string space" rather than a failed allocation that takes the host down.

#include <QtGlobal>

namespace orval::script {

constexpr qsizetype kMaxStringLength = qsizetype(1) << 28;

} // namespace orval::script

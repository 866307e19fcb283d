#pragma once
// The browser-suffix rule of title normalising, matched by hand: the same
// result as replacing `WindowSignature::browserSuffix` with nothing, in time
// linear in the title's length. Titles come from any program; the expression
// itself backtracks quadratically over long runs of white space, and one such
// title would stall every scan. Used only inside window identity.

#include <unicode/unistr.h>

namespace velmor {

icu::UnicodeString withoutBrowserSuffix(icu::UnicodeString title);

} // namespace velmor

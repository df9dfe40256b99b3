#pragma once
// The rule every control servant applies to a requested value.

namespace skyplan {

// A value inside [lowest, highest] is kept; any other becomes the fallback.
// Out-of-range requests are never reported to the caller.
constexpr long storedControlValue(long requested, long lowest, long highest, long fallback)
{
  return (requested >= lowest && requested <= highest) ? requested : fallback;
}

}  // namespace skyplan

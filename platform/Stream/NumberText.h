#pragma once
// Numbers as form-file text: extended (80-bit), double, single and currency
// values written in the shortest text that reads back to the same bits, and
// read back exactly.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cstdint>
#include <string>

namespace platform {

// The ten bytes of an extended value, and back.
long double LoadExtended(const std::string& Bytes);
std::string StoreExtended(long double V);
// Decimal text as an extended: up to 15 significant digits it is what a
// double-precision writer produced and is read as a double, then widened.
long double ParseExtended(const std::string& Text);

// The shortest decimal text that reads back to the same value; it always
// shows that it is a float (a point or an exponent). A value that is not a
// number raises.
std::string FloatText(float V);
std::string FloatText(double V);
std::string FloatText(long double V);

// A currency (scaled by 10,000) as plain decimals, and back without a detour
// through floating point; false for text that is not plain decimals of at
// most four places.
std::string CurrencyText(int64_t Scaled);
bool ExactCurrency(const std::string& Text, int64_t& Scaled);

} // namespace platform

#pragma once
// Decimal numbers of the text layouts turned into floats.

// The float nearest to the decimal number in [begin, end): an optional
// sign, digits with an optional point and an optional exponent, already
// checked by the caller and at most 511 characters. The same value as
// strtof gives for that text in the C locale, out-of-range values included.
float file_decimal_value(const char *begin, const char *end);

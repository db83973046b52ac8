/*
 * Checks how ruvoScan reads numbers, blanks and prefixes, using tables of expected results and
 * random texts compared with the C and C++ libraries. The number tests give a reader a begin and
 * an end pointer, then check where it stopped, which Status it returned and what it stored. Reals
 * are mostly compared through SameBits, and many targets start at -7 so that an untouched value
 * shows. Random texts come from a seeded Sequence, so a failing text comes up again on the next
 * run. The locale test changes process-wide state and sets LC_NUMERIC to "C" before checking,
 * since strtod elsewhere needs the decimal point.
 */
#include "ruvoScan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace {

using ruvoScan::CForms;
using ruvoScan::Decimal;
using ruvoScan::FortranExponent;
using ruvoScan::Status;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns a status into text for failure messages. The switch has no default, and a value outside
// the four enumerators falls through to "?".
const char* Name(Status s)
{
  switch (s) {
    case Status::Ok:
      return "Ok";
    case Status::NoNumber:
      return "NoNumber";
    case Status::Overflow:
      return "Overflow";
    case Status::Underflow:
      return "Underflow";
  }
  return "?";
}

// Compares the stored bytes, because == would take -0.0 and 0.0 as equal and the sign of a zero
// result matters here. NaNs match one another whatever their sign or payload, so "-NaN" and
// "nan(1_a)" can both be checked against kNaN.
bool SameBits(double a, double b)
{
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// The same rule at single precision, applied to the float's own bytes.
bool SameBits(float a, float b)
{
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// A pseudo-random sequence, the same on every run.
struct Sequence
{
  // Holds the seed at first and is overwritten by each call, so the numbers drawn depend on the
  // seed and on how many calls came before.
  std::uint32_t State;
  // Returns a number from 0 to n - 1. n must not be zero, since it is the divisor of the
  // remainder.
  std::uint32_t operator()(std::uint32_t n)
  {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined and is what keeps the sequence
    // going.
    State = State * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return (State >> 8) % n;
  }
};

} // namespace

// Every spelling a reader or check accepts today, and the near misses each
// refuses, under each set of forms: how much is read, what it is, its value.
TEST(ruvoScan, RealSpellingsFollowTheirForms)
{
  // Short names keep the table narrow. The forms are bits, so F | C allows both sets at once.
  const unsigned F = FortranExponent;
  const unsigned C = CForms;
  const struct
  {
    const char* Text;
    unsigned Forms;
    // Counts characters from the start of the text, sign included. It is 0 where no number is
    // found, even if a sign or a blank was seen.
    int Read;
    Status State;
    // Not looked at in the NoNumber rows, where the loop expects the starting value instead.
    double Value;
  } cases[] = {
    { "1", Decimal, 1, Status::Ok, 1 },
    { "-1", Decimal, 2, Status::Ok, -1 },
    { "+1", Decimal, 2, Status::Ok, 1 },
    { "+-1", Decimal, 0, Status::NoNumber, 0 },
    { "-+1", Decimal, 0, Status::NoNumber, 0 },
    { "++1", Decimal, 0, Status::NoNumber, 0 },
    { "--1", Decimal, 0, Status::NoNumber, 0 },
    { "", Decimal, 0, Status::NoNumber, 0 },
    { "-", Decimal, 0, Status::NoNumber, 0 },
    { ".", Decimal, 0, Status::NoNumber, 0 },
    { "-.", Decimal, 0, Status::NoNumber, 0 },
    { "+.e5", Decimal, 0, Status::NoNumber, 0 },
    { "e5", Decimal, 0, Status::NoNumber, 0 },
    { " 1", Decimal, 0, Status::NoNumber, 0 },
    { "\t1", CForms, 0, Status::NoNumber, 0 },
    { ".5", Decimal, 2, Status::Ok, 0.5 },
    { "-.5", Decimal, 3, Status::Ok, -0.5 },
    { "+.5", Decimal, 3, Status::Ok, 0.5 },
    { "5.", Decimal, 2, Status::Ok, 5 },
    { "00001.5000", Decimal, 10, Status::Ok, 1.5 },
    { "-0", Decimal, 2, Status::Ok, -0.0 },
    { "-0.0e-999", Decimal, 9, Status::Ok, -0.0 },
    { "0e999999", Decimal, 8, Status::Ok, 0 },
    { "1E5", Decimal, 3, Status::Ok, 1e5 },
    { "1e+05", Decimal, 5, Status::Ok, 1e5 },
    { "1e-05", Decimal, 5, Status::Ok, 1e-5 },
    { "1.e5", Decimal, 4, Status::Ok, 1e5 },
    { "-1.25E-3", Decimal, 8, Status::Ok, -1.25e-3 },
    { "1e0000000000000000000000000000001", Decimal, 33, Status::Ok, 10 },
    // An exponent letter without digits, or a sign without the letter,
    // ends the number before it.
    { "1e", Decimal, 1, Status::Ok, 1 },
    { "1e+", Decimal, 1, Status::Ok, 1 },
    { "1e-x", Decimal, 1, Status::Ok, 1 },
    { "1.0+001", Decimal, 3, Status::Ok, 1 },
    { "1.0+001", F | C, 3, Status::Ok, 1 },
    { "1.5-2.5", Decimal, 3, Status::Ok, 1.5 },
    { "1,5", Decimal, 1, Status::Ok, 1 },
    { "3e2x", Decimal, 3, Status::Ok, 300 },
    { "7_000", Decimal, 1, Status::Ok, 7 },
    { "12abc", Decimal, 2, Status::Ok, 12 },
    { "1.1234567:9", Decimal, 9, Status::Ok, 1.1234567 },
    { "1.1234567/9", Decimal, 9, Status::Ok, 1.1234567 },
    { "1.123456789012345;", Decimal, 17, Status::Ok, 1.123456789012345 },
    // Fortran exponents.
    { "1.5D3", Decimal, 3, Status::Ok, 1.5 },
    { "1.5D3", F, 5, Status::Ok, 1500 },
    { "1.5d+03", F, 7, Status::Ok, 1500 },
    { "-2.5d-1", F, 7, Status::Ok, -0.25 },
    { "1d", F, 1, Status::Ok, 1 },
    { "d5", F, 0, Status::NoNumber, 0 },
    { "1.23456789012345678901D+02", F, 26, Status::Ok, 123.456789012345678901 },
    { "1D309", F, 5, Status::Overflow, kInf },
    { "1D-400", F, 6, Status::Underflow, 0 },
    // Hexadecimal, infinities and NaNs: strtod's.
    { "0x10", Decimal, 1, Status::Ok, 0 },
    { "0x10", C, 4, Status::Ok, 16 },
    { "0X1p-2", C, 6, Status::Ok, 0.25 },
    { "-0x1.8p1", C, 8, Status::Ok, -3 },
    { "+0x1.8P+1", C | F, 9, Status::Ok, 3 },
    { "0x1d", C | F, 4, Status::Ok, 29 },
    { "0x", C, 1, Status::Ok, 0 },
    { "0xg", C, 1, Status::Ok, 0 },
    { "0x1p", C, 3, Status::Ok, 1 },
    { "0x1p99999", C, 9, Status::Overflow, kInf },
    { "-0x1p-99999", C, 11, Status::Underflow, -0.0 },
    { "inf", Decimal, 0, Status::NoNumber, 0 },
    { "inf", F, 0, Status::NoNumber, 0 },
    { "inf", C, 3, Status::Ok, kInf },
    { "-INF", C, 4, Status::Ok, -kInf },
    { "+Infinity", C, 9, Status::Ok, kInf },
    { "Infinity1", C, 8, Status::Ok, kInf },
    { "infinit", C, 3, Status::Ok, kInf },
    { "in", C, 0, Status::NoNumber, 0 },
    { "nan", Decimal, 0, Status::NoNumber, 0 },
    { "nan", C, 3, Status::Ok, kNaN },
    { "-NaN", C, 4, Status::Ok, kNaN },
    { "NaN(123)", C, 8, Status::Ok, kNaN },
    { "nan(1_a)x", C, 8, Status::Ok, kNaN },
    { "nan(1-a)", C, 3, Status::Ok, kNaN },
    { "nan(", C, 3, Status::Ok, kNaN },
    { "nano", C, 3, Status::Ok, kNaN },
    // Range: subnormals are numbers; beyond either end is not.
    { "1e308", Decimal, 5, Status::Ok, 1e308 },
    { "1.7976931348623157e308", Decimal, 22, Status::Ok, DBL_MAX },
    { "1.7976931348623159e308", Decimal, 22, Status::Overflow, kInf },
    { "1e309", Decimal, 5, Status::Overflow, kInf },
    { "-1e309", C, 6, Status::Overflow, -kInf },
    { "1e99999999999999999999", Decimal, 22, Status::Overflow, kInf },
    { "4.9e-324", Decimal, 8, Status::Ok, 4.9406564584124654e-324 },
    { "2.5e-324", Decimal, 8, Status::Ok, 4.9406564584124654e-324 },
    { "2.4e-324", Decimal, 8, Status::Underflow, 0 },
    { "-1e-400", Decimal, 7, Status::Underflow, -0.0 },
    { "1e-320", Decimal, 6, Status::Ok, 1e-320 },
    { "2.2250738585072011e-308", Decimal, 23, Status::Ok, 2.2250738585072011e-308 },
    // Correct rounding past the quick conversion.
    { "9007199254740993", Decimal, 16, Status::Ok, 9007199254740992.0 },
    { "9007199254740993e1", Decimal, 18, Status::Ok, 90071992547409930.0 },
    { "123456789012345678901234567890", Decimal, 30, Status::Ok, 1.2345678901234568e29 },
    { "1.00000000000000011102230246251565404236316680908203125", Decimal, 55, Status::Ok, 1.0 },
    { "1.000000000000000111022302462515654042363166809082031251",
      Decimal,
      56,
      Status::Ok,
      1.0000000000000002 },
    // On, just below and just above midpoints between two doubles.
    { "9007199254740993.0", Decimal, 18, Status::Ok, 9007199254740992.0 },
    { "9007199254740995.0", Decimal, 18, Status::Ok, 9007199254740996.0 },
    { "9007199254740992.999", Decimal, 20, Status::Ok, 9007199254740992.0 },
    { "9007199254740993.001", Decimal, 20, Status::Ok, 9007199254740994.0 },
    { "-1.2345678901234567e-5", Decimal, 22, Status::Ok, -1.2345678901234567e-5 },
    { "0.1", Decimal, 3, Status::Ok, 0.1 },
    { "1e22", Decimal, 4, Status::Ok, 1e22 },
    { "1e23", Decimal, 4, Status::Ok, 1e23 },
  };
  // The same text can end in different places: "1.5D3" stops after 3 characters as 1.5 under
  // Decimal, but after 5 as 1500 with FortranExponent. Likewise "0x10" is a 0 that ends before the
  // x, or 16 with CForms.
  for (const auto& c : cases) {
    const std::string text = c.Text;
    // No row expects -7, so finding it afterwards shows that nothing was stored.
    double value = -7.0;
    const ruvoScan::Result r =
      ruvoScan::Real(text.data(), text.data() + text.size(), value, c.Forms);
    const std::string what = "\"" + text + "\" forms " + std::to_string(c.Forms);
    // Stop points into the text handed in, so the distance from its start is the number of
    // characters used. For "1e+" that is 1, since the unfinished exponent is given back.
    EXPECT_EQ(r.Stop - text.data(), c.Read) << what;
    EXPECT_EQ(r.State, c.State) << what << ": " << Name(r.State);
    // Overflow and Underflow do store a value, an infinity or a zero with the sign of the text, so
    // NoNumber alone is expected to leave the target as it was.
    if (c.State == Status::NoNumber) {
      EXPECT_EQ(value, -7.0) << what << ": the value is untouched";
    } else {
      // A plain equality check would fail on each NaN row and would let "-0" pass as 0.
      EXPECT_TRUE(SameBits(value, c.Value)) << what << ": " << value << " instead of " << c.Value;
    }
  }
}

// Numbers longer than any buffer: read whole, with their range.
TEST(ruvoScan, LongNumbersAreReadWhole)
{
  // 400 zeros push a number past the range of double, whose largest value is near 1.8e308, unless
  // an exponent brings it back.
  const std::string zeros(400, '0');
  const struct
  {
    std::string Text;
    unsigned Forms;
    Status State;
    double Value;
  } cases[] = {
    { "1" + zeros, Decimal, Status::Overflow, kInf },
    { "-0." + zeros + "1", Decimal, Status::Underflow, -0.0 },
    { "0." + zeros + "1e+400", Decimal, Status::Ok, 0.1 },
    { "1" + zeros + "D-398", FortranExponent, Status::Ok, 100.0 },
    { "1" + zeros + "d-9", FortranExponent, Status::Overflow, kInf },
    { "0x1" + zeros + "p-1600", CForms, Status::Ok, 0x1p0 },
  };
  // The range has to be judged on digits and exponent together. A 1 after "0." and 400 zeros is
  // 1e-401, and "e+400" makes it 0.1. A 1 with 400 zeros is 1e400, and "D-398" makes it 100. In
  // hexadecimal each zero is four bits, so 400 of them give 2^1600, which "p-1600" brings back to
  // 1.
  for (const auto& c : cases) {
    double value = -7.0;
    const char* end = c.Text.data() + c.Text.size();
    const ruvoScan::Result r = ruvoScan::Real(c.Text.data(), end, value, c.Forms);
    // The whole text counts as read even when its value is out of range, so a caller can go on
    // after the number.
    EXPECT_EQ(r.Stop, end) << c.Text.size();
    EXPECT_EQ(r.State, c.State) << c.Text.size() << ": " << Name(r.State);
    EXPECT_TRUE(SameBits(value, c.Value)) << c.Text.size() << ": " << value;
  }
}

// Single precision rounds once, from the text, and has its own range.
TEST(ruvoScan, FloatsRoundOnceWithinTheirRange)
{
  // Above 2^24 = 16777216 floats are 2 apart, so odd integers there are midpoints and go to the
  // neighbour with the even significand: 16777217 goes down to 16777216, 16777219 up to 16777220.
  // The smallest excess decides otherwise, as "16777217.001" gives 16777218.
  const struct
  {
    const char* Text;
    Status State;
    float Value;
  } cases[] = {
    { "0.1", Status::Ok, 0.1f },
    { "-2.5e3", Status::Ok, -2500.0f },
    { "16777217", Status::Ok, 16777216.0f },
    { "16777219", Status::Ok, 16777220.0f },
    { "16777217.0", Status::Ok, 16777216.0f },
    { "16777217.001", Status::Ok, 16777218.0f },
    { "16777216.999", Status::Ok, 16777216.0f },
    // These round to double exactly on a midpoint between two floats.
    { "5.107608985900879e+01", Status::Ok, 51.0760918f },
    { "8.532676473259926e-02", Status::Ok, 0.0853267685f },
    { "4.755369901657104492e+00", Status::Ok, 4.75536966f },
    { "6.670329868793487549e-01", Status::Ok, 0.667033017f },
    { "3.4028234e38", Status::Ok, FLT_MAX },
    { "340282356779733661637539395458142568447", Status::Ok, FLT_MAX },
    { "340282356779733661637539395458142568448",
      Status::Overflow,
      std::numeric_limits<float>::infinity() },
    // Through double this would round twice, down to 1.
    { "1.0000000596046447753906251", Status::Ok, 1.00000012f },
    { "3.4028235e38", Status::Ok, FLT_MAX },
    { "3.40282357e38", Status::Overflow, std::numeric_limits<float>::infinity() },
    { "1e39", Status::Overflow, std::numeric_limits<float>::infinity() },
    { "1e-45", Status::Ok, 1.40129846e-45f },
    { "-1e-46", Status::Underflow, -0.0f },
    { "-0", Status::Ok, -0.0f },
  };
  for (const auto& c : cases) {
    const std::string text = c.Text;
    float value = -7.0f;
    // The forms argument is left out here, and the rows hold plain decimal spellings.
    const ruvoScan::Result r = ruvoScan::Real(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(r.Stop, text.data() + text.size()) << text;
    // Overflow starts at the midpoint between FLT_MAX and 2^128, which is
    // 340282356779733661637539395458142568448. One less still rounds down to FLT_MAX and is Ok.
    EXPECT_EQ(r.State, c.State) << text << ": " << Name(r.State);
    EXPECT_TRUE(SameBits(value, c.Value)) << text << ": " << value << " instead of " << c.Value;
  }
}

// With the C forms a scan after SkipSpaces is strtod, bit for bit, end and
// range error included; the decimal forms are std::from_chars with a '+'
// allowed; a Fortran exponent reads as 'e' would. Checked on random texts
// over the characters numbers are made of, and on random decimal numbers
// around the limits of the quick conversion, in double and in float.
TEST(ruvoScan, RealsReadAsTheCLibraryReadsThem)
{
  // Reads one text with Real and with strtod and strtof, and compares end, value and range. The C
  // functions skip leading white space themselves, so Real is started after SkipSpaces. They also
  // follow the process locale, so the numeric locale must have '.' as its decimal point.
  auto compareWithStrtod = [](const std::string& text) {
    const char* end = text.data() + text.size();
    double value = -7.0;
    const ruvoScan::Result r =
      ruvoScan::Real(ruvoScan::SkipSpaces(text.data(), end), end, value, CForms);
    float single = -7.0f;
    const ruvoScan::Result rf =
      ruvoScan::Real(ruvoScan::SkipSpaces(text.data(), end), end, single, CForms);
    // The C functions set errno on a range error but do not clear it on success, so it is zeroed
    // before each of the two calls and read right after.
    errno = 0;
    char* stop = nullptr;
    const double expected = std::strtod(text.c_str(), &stop);
    const bool range = errno == ERANGE;
    errno = 0;
    char* stopf = nullptr;
    const float expectedf = std::strtof(text.c_str(), &stopf);
    const bool rangef = errno == ERANGE;
    // When nothing was converted, stop is the very start of the text, even if blanks come first.
    // There is no value to compare then.
    if (stop == text.c_str()) {
      EXPECT_EQ(r.State, Status::NoNumber) << "\"" << text << "\"";
      EXPECT_EQ(rf.State, Status::NoNumber) << "\"" << text << "\"";
      return;
    }
    // A failed ASSERT leaves only this lambda. The loops that call it end because they test
    // HasFailure.
    ASSERT_EQ(r.Stop - text.data(), stop - text.c_str()) << "\"" << text << "\"";
    ASSERT_EQ(rf.Stop - text.data(), stopf - text.c_str()) << "\"" << text << "\"";
    EXPECT_TRUE(SameBits(value, expected))
      << "\"" << text << "\": " << value << " not " << expected;
    EXPECT_TRUE(SameBits(single, expectedf))
      << "\"" << text << "\": " << single << " not " << expectedf;
    // ERANGE alone does not tell the status, because the library may also set it for a subnormal
    // result. Such a result is neither infinite nor zero and counts as Ok, as "1e-320" does in the
    // table above.
    const Status state = !range                 ? Status::Ok
                         : std::isinf(expected) ? Status::Overflow
                         : expected == 0        ? Status::Underflow
                                                : Status::Ok;
    // Worked out separately from the double, since the ranges differ: "1e39" is Ok as a double and
    // an Overflow as a float.
    const Status statef = !rangef                 ? Status::Ok
                          : std::isinf(expectedf) ? Status::Overflow
                          : expectedf == 0        ? Status::Underflow
                                                  : Status::Ok;
    EXPECT_EQ(r.State, state) << "\"" << text << "\": " << Name(r.State);
    EXPECT_EQ(rf.State, statef) << "\"" << text << "\": " << Name(rf.State);
  };
  auto compareWithFromChars = [](const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    double value = -7.0;
    const ruvoScan::Result r = ruvoScan::Real(begin, end, value);
    const bool plus = !text.empty() && text[0] == '+';
    // Must come before the '+' is skipped. Otherwise from_chars would see "-5" in "+-5" and read a
    // number that Real refuses.
    if (plus && text.size() > 1 && (text[1] == '+' || text[1] == '-')) {
      EXPECT_EQ(r.State, Status::NoNumber) << "\"" << text << "\"";
      return;
    }
    double expected = -7.0;
    // from_chars takes no leading '+', so it starts one character later. It does read "inf" and
    // "nan", which Real refuses without CForms, so this comparison holds only for texts without
    // those words.
    const std::from_chars_result f = std::from_chars(begin + (plus ? 1 : 0), end, expected);
    if (f.ec == std::errc::invalid_argument) {
      EXPECT_EQ(r.State, Status::NoNumber) << "\"" << text << "\"";
      return;
    }
    // Both readers worked on the same buffer, so their end pointers can be compared directly.
    ASSERT_EQ(r.Stop, f.ptr) << "\"" << text << "\"";
    // from_chars reports one error for both ends of the range, so only success or failure is
    // compared, and the values just on success.
    EXPECT_EQ(r.Ok(), f.ec == std::errc()) << "\"" << text << "\"";
    if (r.Ok()) {
      EXPECT_TRUE(SameBits(value, expected)) << "\"" << text << "\"";
    }
    // The same text with 'e' for d and D reads alike.
    std::string fortran = text;
    double withE = -7.0;
    double withD = -7.0;
    // "1e5" becomes "1d5" and "1E5" becomes "1D5". The length stays the same, so both readings
    // should end at the same offset.
    for (char& c : fortran) {
      c = c == 'e' ? 'd' : c == 'E' ? 'D' : c;
    }
    // The original text is read with FortranExponent too, because it may already hold a 'd' that
    // has to count in both readings.
    const ruvoScan::Result re = ruvoScan::Real(begin, end, withE, FortranExponent);
    const ruvoScan::Result rd =
      ruvoScan::Real(fortran.data(), fortran.data() + fortran.size(), withD, FortranExponent);
    EXPECT_EQ(re.Stop - begin, rd.Stop - fortran.data()) << "\"" << fortran << "\"";
    EXPECT_EQ(re.State, rd.State) << "\"" << fortran << "\"";
    EXPECT_TRUE(SameBits(withE, withD)) << "\"" << fortran << "\"";
  };

  // Digits fill 40 of the 59 places, so that many texts begin with a real number. There is no 'a'
  // or 'f', so "inf" and "nan" cannot come up, which the comparison with from_chars relies on.
  const char alphabet[] = "0123456789012345678901234567890123456789+-..eEeEdDxX pPi n\t";
  Sequence next{ 12345 };
  // HasFailure ends the loop at the first text that differs, instead of reporting thousands of
  // them.
  for (int i = 0; i < 200000 && !HasFailure(); ++i) {
    std::string text;
    const std::uint32_t length = 1 + next(24);
    for (std::uint32_t k = 0; k < length; ++k) {
      // sizeof counts the terminating zero of the array, so one is taken off. A zero inside a text
      // would end it early for strtod but not for Real.
      text.push_back(alphabet[next(sizeof(alphabet) - 1)]);
    }
    compareWithStrtod(text);
    compareWithFromChars(text);
  }
  // Goes on from the state the first loop left, so a change to the draws above changes these
  // numbers as well.
  for (int i = 0; i < 200000 && !HasFailure(); ++i) {
    std::string text = next(2) ? "-" : "";
    // Each side of the point gets 0 to 21 digits. With none on either side the text is just "." or
    // "-.", perhaps with an exponent, which has to be refused.
    const std::uint32_t whole = next(22);
    const std::uint32_t fraction = next(22);
    for (std::uint32_t k = 0; k < whole; ++k) {
      text.push_back(static_cast<char>('0' + next(10)));
    }
    text += '.';
    for (std::uint32_t k = 0; k < fraction; ++k) {
      text.push_back(static_cast<char>('0' + next(10)));
    }
    if (next(4) != 0) {
      // The exponent runs from -45 to 44 and is added three times out of four. The cast comes
      // before the subtraction because an unsigned 0 - 45 would wrap to a huge number. These
      // exponents reach past both ends of the float range but stay well inside that of double.
      text += "e" + std::to_string(static_cast<int>(next(90)) - 45);
    }
    compareWithStrtod(text);
    compareWithFromChars(text);
  }
}

// The C locale's rules hold whatever locale the process runs in.
TEST(ruvoScan, RealsIgnoreTheProcessLocale)
{
  // setlocale returns null and changes nothing if the locale is not installed, so a second
  // spelling of the name can be tried and the test can be skipped with nothing to restore.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) {
    german = std::setlocale(LC_NUMERIC, "de_DE");
  }
  if (german == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  double decimal = 0;
  double hex = 0;
  double comma = 0;
  // Only collects the results while the comma locale is active. "1,5" must fail because the number
  // ends at the comma, whereas a reader that followed this locale would take it as one and a half.
  const bool read = ruvoScan::ReadReal("1.5", decimal) &&
                    ruvoScan::ReadReal("0x1.8p1", hex, CForms) &&
                    !ruvoScan::ReadReal("1,5", comma, CForms);
  // Comes before the checks, so that the tests that run later find the decimal point again
  // whatever the outcome here.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(read);
  EXPECT_EQ(decimal, 1.5);
  EXPECT_EQ(hex, 3.0);
}

// Checks long long against a table, then the limits of narrower and unsigned types, then random
// texts against strtoll. Unlike strtoll, Integer does not skip leading white space, so " 5" is no
// number.
TEST(ruvoScan, IntegersReadAsStrtollReadsThem)
{
  const struct
  {
    const char* Text;
    int Read;
    Status State;
    long long Value;
  } cases[] = {
    { "0", 1, Status::Ok, 0 },
    { "-0", 2, Status::Ok, 0 },
    { "+5", 2, Status::Ok, 5 },
    { "-5", 2, Status::Ok, -5 },
    { "+-5", 0, Status::NoNumber, 0 },
    { "-+5", 0, Status::NoNumber, 0 },
    { "", 0, Status::NoNumber, 0 },
    { "-", 0, Status::NoNumber, 0 },
    { " 5", 0, Status::NoNumber, 0 },
    { "12abc", 2, Status::Ok, 12 },
    { "1.5", 1, Status::Ok, 1 },
    { "1e5", 1, Status::Ok, 1 },
    { "0x10", 1, Status::Ok, 0 },
    { "0000000000000000000000000012", 28, Status::Ok, 12 },
    { "9223372036854775807", 19, Status::Ok, LLONG_MAX },
    { "9223372036854775808", 19, Status::Overflow, LLONG_MAX },
    { "-9223372036854775808", 20, Status::Ok, LLONG_MIN },
    { "-9223372036854775809", 20, Status::Overflow, LLONG_MIN },
    { "99999999999999999999999", 23, Status::Overflow, LLONG_MAX },
  };
  for (const auto& c : cases) {
    const std::string text = c.Text;
    long long value = -7;
    const ruvoScan::Result r = ruvoScan::Integer(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(r.Stop - text.data(), c.Read) << text;
    EXPECT_EQ(r.State, c.State) << text << ": " << Name(r.State);
    // An overflow stores the nearest limit and still takes every digit: 9223372036854775808 is one
    // above LLONG_MAX, so 19 characters are read and LLONG_MAX is stored. Only NoNumber leaves the
    // -7.
    EXPECT_EQ(value, c.State == Status::NoNumber ? -7 : c.Value) << text;
  }

  // Narrower and unsigned types: their own limits, and no '-' unsigned.
  const struct
  {
    const char* Text;
    // The expected statuses assume a 32-bit int and unsigned and a 64-bit long long: 4294967296 is
    // 2^32, one too many for unsigned.
    Status Int;
    Status Unsigned;
    Status UnsignedLongLong;
  } types[] = {
    { "2147483647", Status::Ok, Status::Ok, Status::Ok },
    { "2147483648", Status::Overflow, Status::Ok, Status::Ok },
    { "-2147483648", Status::Ok, Status::NoNumber, Status::NoNumber },
    { "-2147483649", Status::Overflow, Status::NoNumber, Status::NoNumber },
    { "4294967296", Status::Overflow, Status::Overflow, Status::Ok },
    { "-0", Status::Ok, Status::NoNumber, Status::NoNumber },
    { "+7", Status::Ok, Status::Ok, Status::Ok },
    { "18446744073709551615", Status::Overflow, Status::Overflow, Status::Ok },
    { "18446744073709551616", Status::Overflow, Status::Overflow, Status::Overflow },
  };
  for (const auto& c : types) {
    const char* b = c.Text;
    const char* e = b + std::strlen(b);
    int i = 0;
    unsigned u = 0;
    unsigned long long ull = 0;
    // The type of the target decides the limits, so the same text is read three times. An unsigned
    // target refuses the '-' itself, even in "-0", whose value would fit.
    EXPECT_EQ(ruvoScan::Integer(b, e, i).State, c.Int) << c.Text;
    EXPECT_EQ(ruvoScan::Integer(b, e, u).State, c.Unsigned) << c.Text;
    EXPECT_EQ(ruvoScan::Integer(b, e, ull).State, c.UnsignedLongLong) << c.Text;
  }
  // Out of range gives the limit of its sign, as strtol does.
  const std::string low = "-2147483649x";
  int narrow = 0;
  const ruvoScan::Result clamped = ruvoScan::Integer(low.data(), low.data() + low.size(), narrow);
  // The sign and ten digits make 11 characters. Reading goes on to the last digit after the
  // overflow and stops at the x.
  EXPECT_EQ(clamped.Stop - low.data(), 11);
  EXPECT_EQ(narrow, INT_MIN);

  // Random texts against strtoll.
  const char alphabet[] = "0123456789+-0123456789x";
  Sequence next{ 777 };
  // The texts hold up to 26 characters while LLONG_MAX has 19 digits, so both fitting and
  // overflowing numbers can come up. The alphabet has no white space, which strtoll would skip and
  // Integer would not.
  for (int n = 0; n < 100000 && !HasFailure(); ++n) {
    std::string text;
    const std::uint32_t length = 1 + next(26);
    for (std::uint32_t k = 0; k < length; ++k) {
      text.push_back(alphabet[next(sizeof(alphabet) - 1)]);
    }
    // strtoll reads "0x" as a prefix only in base 0 and 16.
    errno = 0;
    char* stop = nullptr;
    const long long expected = std::strtoll(text.c_str(), &stop, 10);
    const bool range = errno == ERANGE;
    long long value = -7;
    const ruvoScan::Result r = ruvoScan::Integer(text.data(), text.data() + text.size(), value);
    ASSERT_EQ(r.Stop - text.data(), stop - text.c_str()) << text;
    // Without a number strtoll returns 0 while Integer leaves the target alone, so the values are
    // compared only when something was read. On a range error strtoll returns LLONG_MAX or
    // LLONG_MIN, so this also checks the limit that is stored.
    if (stop != text.c_str()) {
      EXPECT_EQ(value, expected) << text;
      EXPECT_EQ(r.State, range ? Status::Overflow : Status::Ok) << text;
    }
  }
}

// The whole-text forms take one number and nothing else, and leave the
// value alone otherwise.
TEST(ruvoScan, WholeTextsHoldOneNumberOnly)
{
  const struct
  {
    const char* Text;
    unsigned Forms;
    bool Real;
    bool Integer;
  } cases[] = {
    { "12", Decimal, true, true },       { "+12", Decimal, true, true },
    { "-1.5e3", Decimal, true, false },  { "1.5D3", FortranExponent, true, false },
    { "1.5D3", Decimal, false, false },  { "0x10", CForms, true, false },
    { "inf", CForms, true, false },      { "1e999", CForms, false, false },
    { "1e-999", Decimal, false, false }, { "12 ", Decimal, false, false },
    { " 12", Decimal, false, false },    { "12,", Decimal, false, false },
    { "1e", Decimal, false, false },     { "", Decimal, false, false },
    { "+-1", Decimal, false, false },
  };
  for (const auto& c : cases) {
    double real = -7;
    long long integer = -7;
    EXPECT_EQ(ruvoScan::ReadReal(c.Text, real, c.Forms), c.Real) << c.Text;
    EXPECT_EQ(ruvoScan::ReadInteger(c.Text, integer), c.Integer) << c.Text;
    // The whole-text readers are stricter than Real: "1e999" fails here and leaves -7, where Real
    // would store an infinity and report Overflow.
    if (!c.Real) {
      EXPECT_EQ(real, -7) << c.Text;
    }
    if (!c.Integer) {
      EXPECT_EQ(integer, -7) << c.Text;
    }
  }
  // Nothing past the end of the text is read.
  const char digits[] = "123456";
  int value = 0;
  float single = 0;
  // More digits follow directly after the view, so reading one character too many would give 1234
  // instead of 123.
  EXPECT_TRUE(ruvoScan::ReadInteger(std::string_view(digits, 3), value));
  EXPECT_EQ(value, 123);
  EXPECT_TRUE(ruvoScan::ReadReal(std::string_view(digits, 2), single));
  EXPECT_EQ(single, 12.0f);
  const char fraction[] = "1.12345678";
  double real = 0;
  // The nine characters are "1.1234567", and the 8 behind them must not be read.
  EXPECT_TRUE(ruvoScan::ReadReal(std::string_view(fraction, 9), real));
  EXPECT_EQ(real, 1.1234567);
}

TEST(ruvoScan, BlanksSpacesAndPrefixesFollowTheCLocale)
{
  // A locale object of its own gives the C rules whatever locale the process has, and leaves the
  // process locale alone.
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ASSERT_NE(c, static_cast<locale_t>(nullptr));
  for (int b = 0; b < 256; ++b) {
    // Where char is signed, bytes from 128 up become negative here. The ruvoScan functions must
    // cope with that, while the C functions are given the unsigned value b.
    const char ch = static_cast<char>(b);
    // The C functions return some non-zero number for yes, so the result is turned into a bool
    // before comparing.
    EXPECT_EQ(ruvoScan::IsBlank(ch), isblank_l(b, c) != 0) << b;
    EXPECT_EQ(ruvoScan::IsSpace(ch), isspace_l(b, c) != 0) << b;
    EXPECT_EQ(ruvoScan::IsDigit(ch), isdigit_l(b, c) != 0) << b;
  }
  freelocale(c);

  const struct
  {
    const char* Text;
    const char* Blanks;
    const char* Spaces;
  } trims[] = {
    { "", "", "" },
    { " \t ", "", "" },
    { " a b\t", "a b", "a b" },
    { "\r\n a \n", "\r\n a \n", "a" },
    { "\va\f", "\va\f", "a" },
  };
  // Blanks are the space and the tab; spaces also include \r, \n, \v and \f. "\r\n a \n" therefore
  // stays whole under TrimBlanks, since its outermost characters are no blanks, but becomes "a"
  // under TrimSpaces.
  for (const auto& t : trims) {
    EXPECT_EQ(ruvoScan::TrimBlanks(t.Text), t.Blanks) << t.Text;
    EXPECT_EQ(ruvoScan::TrimSpaces(t.Text), t.Spaces) << t.Text;
  }

  const struct
  {
    const char* Text;
    const char* Prefix;
    bool Exact;
    bool NoCase;
  } prefixes[] = {
    { "EBLOCK,19", "EBLOCK,", true, true },
    { "eblock,19", "EBLOCK,", false, true },
    { "EBLOCK", "EBLOCK,", false, false },
    { "N,R5", "N,", true, true },
    { "", "", true, true },
    { "x", "", true, true },
    { "", "N", false, false },
    { "METADATA", "metadata", false, true },
    { "metadat", "metadata", false, false },
    { "[x", "{x", false, false },
  };
  // Runs both overloads of StartsWith on the same rows. An empty prefix fits every text, and a
  // text shorter than its prefix does not match.
  for (const auto& p : prefixes) {
    EXPECT_EQ(ruvoScan::StartsWith(std::string_view(p.Text), p.Prefix), p.Exact) << p.Text;
    EXPECT_EQ(ruvoScan::StartsWith(p.Text, p.Prefix), p.Exact) << p.Text;
    // Ignoring case must apply to letters only. '[' and '{' differ by the same single bit as an
    // upper and a lower case letter, so a comparison that just masks this bit would wrongly match
    // "[x" with "{x".
    EXPECT_EQ(ruvoScan::StartsWithNoCase(p.Text, p.Prefix), p.NoCase) << p.Text;
  }
  // The cast selects the pointer overload, which has to accept null and answer false.
  EXPECT_FALSE(ruvoScan::StartsWith(static_cast<const char*>(nullptr), "N"));
}

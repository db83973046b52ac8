// The number scanner against the ways the readers scanned numbers before
// it: std::from_chars on a word, a grammar pass then from_chars, the
// whole-number shortcut then from_chars, and strtod_l. Each pass reads one
// million blank-separated numbers of one kind from memory.
#include "ruvoScan.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <random>
#include <string>

namespace {

// Both the length of each generated text and the number of reads that BM_Reals checks for, so the
// two stay in step.
constexpr int kCount = 1000000;

enum Kind
{
  Ids,        // 1 .. 1e6
  Fixed,      // "%.6f" of coordinates
  Scientific, // "%.15E": the solver decks' coordinates
  RoundTrip   // "%.17g": 17 significant digits
};

// Builds a kind's text on first use and keeps it for the process, so the returned reference stays
// valid and later benchmarks reuse the text. The fixed seed, with x drawn once a number, makes
// Fixed, Scientific and RoundTrip print the same coordinates and differ only in notation.
const std::string& Text(int kind)
{
  static std::string texts[4];
  std::string& text = texts[kind];
  if (text.empty()) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-250.0, 250.0);
    char buffer[64];
    for (int i = 0; i < kCount; ++i) {
      const double x = coordinate(random);
      switch (kind) {
        case Ids:
          std::snprintf(buffer, sizeof buffer, "%d", 1 + static_cast<int>(random() % 1000000));
          break;
        case Fixed:
          std::snprintf(buffer, sizeof buffer, "%.6f", x);
          break;
        case Scientific:
          std::snprintf(buffer, sizeof buffer, "%.15E", x);
          break;
        default:
          std::snprintf(buffer, sizeof buffer, "%.17g", x);
          break;
      }
      text += buffer;
      // A blank follows the last number too: the loops step to stop + 1, which then lands exactly
      // on the end.
      text += ' ';
    }
  }
  return text;
}

// A sign, then from_chars (the checks and the solver fields).
const char* FromChars(const char* p, const char* end, double& value)
{
  // std::from_chars accepts a minus but not a leading plus, so the plus is stepped over first. On
  // failure the original p comes back, which callers read as "no number".
  const char* start = p < end && *p == '+' ? p + 1 : p;
  const std::from_chars_result r = std::from_chars(start, end, value);
  return r.ec == std::errc() ? r.ptr : p;
}

// The grammar checked by hand, then from_chars on what it passed (the
// legacy VTK reader).
const char* GrammarThenFromChars(const char* b, const char* e, double& value)
{
  const char* p = b;
  if (p < e && *p == '+') {
    b = ++p;
  } else if (p < e && *p == '-') {
    ++p;
  }
  std::size_t digits = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    ++p;
    ++digits;
  }
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') {
      ++p;
      ++digits;
    }
  }
  // At least one digit is needed before or after the point; this also turns away "inf" and "nan",
  // which from_chars would accept.
  if (digits == 0) {
    return b;
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < e && (*q == '+' || *q == '-')) {
      ++q;
    }
    const char* exponent = q;
    while (q < e && *q >= '0' && *q <= '9') {
      ++q;
    }
    // The exponent counts only if it has digits: in "2.5e+" p stays at the 'e', and 2.5 is what
    // gets converted.
    if (q > exponent) {
      p = q;
    }
  }
  const std::from_chars_result r = std::from_chars(b, p, value, std::chars_format::general);
  return r.ec == std::errc() ? r.ptr : b;
}

// Whole numbers of up to 18 digits by hand, the rest by from_chars (the
// text importer).
const char* WholeThenFromChars(const char* p, const char* end, double& value)
{
  // Reads *p before any bounds test, so the caller must pass p < end.
  const bool negative = *p == '-';
  const char* const d = p + (negative ? 1 : 0);
  const char* q = d;
  std::uint64_t whole = 0;
  // Eighteen digits stay below 10^18 and cannot overflow 64 bits. The unsigned cast turns
  // characters below '0' into large values, so one comparison tests both ends of the range.
  while (q < end && q - d < 18 && static_cast<unsigned char>(*q - '0') < 10) {
    whole = whole * 10 + static_cast<std::uint64_t>(*q - '0');
    ++q;
  }
  // The shortcut holds only if the digits run up to a blank or the end. "12.5" stops at the point
  // and a 19th digit also fails the test, so both are read again from p by FromChars.
  if (q > d && (q == end || *q == ' ')) {
    const double magnitude = static_cast<double>(whole);
    // Negating the double rather than the integer keeps the sign of "-0".
    value = negative ? -magnitude : magnitude;
    return q;
  }
  return FromChars(p, end, value);
}

// The end is ignored because strtod_l takes no limit; it relies on the blank after each number and
// the string's terminating null. The "C" locale, created once, fixes the decimal point as '.'.
const char* StrtodL(const char* p, const char*, double& value)
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* stop = nullptr;
  value = strtod_l(p, &stop, c);
  return stop;
}

const char* Scanner(const char* p, const char* end, double& value)
{
  return ruvoScan::Real(p, end, value).Stop;
}

// The reader is a template argument, so each one gets its own loop with a call target known at
// compile time. Read must return p itself when it finds no number.
template<const char* (*Read)(const char*, const char*, double&)>
void BM_Reals(benchmark::State& state)
{
  const std::string& text = Text(static_cast<int>(state.range(0)));
  const char* const end = text.data() + text.size();
  for (auto _ : state) {
    double sum = 0.0;
    int read = 0;
    for (const char* p = text.data(); p < end;) {
      double value = 0.0;
      const char* stop = Read(p, end, value);
      if (stop == p) {
        state.SkipWithError("no number");
        break;
      }
      sum += value;
      ++read;
      p = stop + 1;
    }
    benchmark::DoNotOptimize(sum);
    // Catches a reader that stops early: halting at the point of "12.500000" would resume at
    // "500000" and count two numbers for one.
    if (read != kCount) {
      state.SkipWithError("wrong count");
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void Kinds(benchmark::internal::Benchmark* b)
{
  b->ArgName("kind")->Arg(Ids)->Arg(Fixed)->Arg(Scientific)->Arg(RoundTrip);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Reals, FromChars)->Apply(Kinds);
BENCHMARK_TEMPLATE(BM_Reals, GrammarThenFromChars)->Apply(Kinds);
BENCHMARK_TEMPLATE(BM_Reals, WholeThenFromChars)->Apply(Kinds);
BENCHMARK_TEMPLATE(BM_Reals, StrtodL)->Apply(Kinds);
BENCHMARK_TEMPLATE(BM_Reals, Scanner)->Apply(Kinds);

// Single precision (the legacy VTK reader's float arrays).
template<bool Scan>
void BM_Floats(benchmark::State& state)
{
  const std::string& text = Text(static_cast<int>(state.range(0)));
  const char* const end = text.data() + text.size();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const char* p = text.data(); p < end;) {
      float value = 0.0f;
      const char* stop = nullptr;
      // Chosen at compile time, so the timed loop carries no branch for it.
      if constexpr (Scan) {
        stop = ruvoScan::Real(p, end, value).Stop;
      } else {
        // No plus has to be skipped here, as none of the printf formats in Text writes one.
        stop = std::from_chars(p, end, value).ptr;
      }
      sum += value;
      p = stop + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK_TEMPLATE(BM_Floats, false)->Apply(Kinds);
BENCHMARK_TEMPLATE(BM_Floats, true)->Apply(Kinds);

// Uses the Ids text alone, since an integer read would stop at the point of a fractional number.
// The sum is at most 10^6 times 10^6, or 10^12, well inside long long.
template<bool Scan>
void BM_Integers(benchmark::State& state)
{
  const std::string& text = Text(Ids);
  const char* const end = text.data() + text.size();
  for (auto _ : state) {
    long long sum = 0;
    for (const char* p = text.data(); p < end;) {
      long long value = 0;
      const char* stop = nullptr;
      if constexpr (Scan) {
        stop = ruvoScan::Integer(p, end, value).Stop;
      } else {
        stop = std::from_chars(p, end, value).ptr;
      }
      sum += value;
      p = stop + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK_TEMPLATE(BM_Integers, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Integers, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#ifndef QuorvelConfiguration_h
#define QuorvelConfiguration_h

#include "QuorvelConfigurationRecord.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The mapping's checks of a configuration record (the record, its field
// table and accessors: QuorvelConfigurationRecord.h).

// One piece of the density-elasticity law, E = a + b Rho^c; with b = 0 the
// constant a at every density, also where Rho^c overflows (0 times infinity
// would be NaN).
struct QuorvelLawPiece
{
  double A, B, C;

  double At(double rho) const { return B == 0 ? A : A + B * std::pow(rho, C); }
};

// The largest number of integration steps per direction. A hexahedron takes
// steps^3 samples (a million at this bound, twice that in the E modality);
// 4 to 10 steps are usual, and more than 100 only makes a run endless.
constexpr int QuorvelMaxIntegrationSteps = 100;

// Empty when `steps` can be the number of integration steps (1 to
// QuorvelMaxIntegrationSteps; a fraction is later truncated), else why not.
std::string QuorvelIntegrationStepsProblem(double steps);

// Empty when the record can be used for a mapping, else the first reason it
// cannot: the integration steps, MinElasticity above MaxElasticity (the
// bounds apply to every modulus, inside the law or on the element's mean,
// so every element would get MaxElasticity), a MaxElasticity that is not
// positive, or a Poisson ratio outside (-1, 0.5), which no isotropic
// material has. Equal positive bounds are accepted: one modulus for every
// element. Both configuration readers and the mapping use it.
std::string QuorvelConfigurationProblem(const QuorvelConfiguration& config);

// What a record that can be used maps oddly, one warning each (empty for a
// sane record): a law in use (the calibration, the active correction, the
// selected density-elasticity law) whose slope, factor or exponent is 0 or
// less, and the jumps of a three-interval law (QuorvelLawJumps). These are
// legal numbers: they are warned about, never refused.
std::vector<std::string> QuorvelConfigurationWarnings(const QuorvelConfiguration& config);

// Where the three-interval density-elasticity law (any selector but 0) is
// not one curve: Rho1 above Rho2; pieces that do not meet at a limit (they
// step there by more than 0.1 % of the larger modulus at that limit, which
// the digits a law is published with do not explain, and by more than
// 0.01 % of the largest modulus the law gives at its limits), named with the
// moduli on both sides; or pieces with no finite modulus at a limit (a
// negative density under a fractional exponent), named with why. A piece
// with b = 0 is its constant a. Empty for the single law.
std::vector<std::string> QuorvelLawJumps(const QuorvelConfiguration& config);

// A reader's problem, written to follow "Configuration file <path>: ", as a
// sentence of its own: "The file is not well-formed XML", "Value 3 ...".
std::string QuorvelProblemSentence(const std::string& problem);

// The first problem of the configuration read running on this thread, as a
// sentence (QuorvelProblemSentence), for the reader's caller.
void QuorvelNoteReadProblem(const std::string& problem);
// Runs `read` (0 success, 1 failure) with nothing noted; `reason`, when
// given, then holds the first problem it noted if it failed, else empty.
int QuorvelReadNotingProblem(const std::function<int()>& read, std::string* reason);

// Whether `text` is one number (nothing before or after it), in the C
// locale, as both configuration readers take their values; the value then
// in `value`. A real beyond the range of a double, and one that is not zero
// but too small for a double (it would read as zero), is refused. On
// refusal `problem`, when given, holds why, to follow the value's name:
// "is not a number: \"abc\"".
bool QuorvelReadNumber(std::string_view text, double& value, std::string* problem = nullptr);

// True when every member is equal.
bool QuorvelConfigurationEqual(const QuorvelConfiguration& a, const QuorvelConfiguration& b);

#endif

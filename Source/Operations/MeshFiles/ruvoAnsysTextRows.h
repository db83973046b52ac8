#ifndef ruvoAnsysTextRows_h
#define ruvoAnsysTextRows_h

#include "ruvoLog.h"
#include "ruvoTextRowFile.h"

#include <climits>
#include <cmath>
#include <string>

// What the two source files of ruvoVMEMeshAnsysTextImporter (nodes and
// materials; elements) share: the log source, reading the rows of a file
// with its first fault logged, and the id and location helpers.
namespace ruvoAnsysTextRows {
inline const char* const kSource = "Source\\Operations\\ruvoVMEMeshAnsysTextImporter";
using Failure = ruvoTextRowFile::Failure;

// Logs the first thing that went wrong in reading `file`.
inline void LogRowsError(const ruvoTextRowFile& file, const ruvoTextRowFile::Error& error)
{
  if (error.Refused) {
    ruvoLogError(kSource, error.Refusal.Code, error.Refusal.Message.c_str());
  } else {
    const std::string text = error.CannotOpen ? "Cannot open " + file.GetFileName()
                                              : file.GetFileName() + ", line " +
                                                  std::to_string(error.Line) + ": " + error.Reason;
    ruvoLogError(kSource, 232, text.c_str());
  }
}

// Reads the rows of `file` (see ruvoTextRowFile::Read); logs the first
// thing that went wrong.
template<class OnRow>
bool ReadRows(ruvoTextRowFile& file, OnRow&& onRow, size_t& rows, size_t& columns)
{
  ruvoTextRowFile::Error error;
  if (!file.Read(onRow, rows, columns, error)) {
    LogRowsError(file, error);
    return false;
  }
  return true;
}

// `value` as an int when it is a whole number that fits a 32-bit int.
inline bool ToInt(double value, int& out)
{
  if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)) ||
      std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

inline std::string Location(const std::string& fileName, int line)
{
  return fileName + ", line " + std::to_string(line);
}
} // namespace ruvoAnsysTextRows

#endif

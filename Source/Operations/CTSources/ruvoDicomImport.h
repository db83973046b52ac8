#ifndef ruvoDicomImport_h
#define ruvoDicomImport_h

// What the DICOM importer's folder scan, tag import and slice reading
// share: decimal strings read in the C locale, and GDCM's reading under the
// assertion guard.

#include <functional>
#include <ios>
#include <istream>
#include <memory>
#include <set>
#include <streambuf>
#include <string>

class ruvoString;
namespace gdcm {
class DataSet;
class Reader;
class Tag;
}

namespace ruvoDicomImport {

// Decimal values separated by backslashes, read in the C locale; blanks
// around a value are ignored. The count of values read.
int ParseDecimals(const ruvoString& text, double* values, int maximum);

// True when the text holds exactly `count` values separated by backslashes,
// each a decimal number (finite, blanks around it ignored); sets them.
bool ReadExactDecimals(const ruvoString& text, double* values, int count);

// The digits after the point of the finest value as written, less its
// exponent ("0.66" 2, "12" 0, "5e-3" 3); 0 for a text without number.
int DecimalPlaces(const ruvoString& text);

// The significant digits of the longest value as written ("0.0660" 3).
int SignificantDigits(const ruvoString& text);

// A value as written, without its trailing blanks and NULs, for messages.
std::string Written(const ruvoString& text);

// The first value of a US element (as the little-endian data sets that
// hold images write it), 0 when absent or shorter than one value.
int ReadUnsignedShort(const gdcm::Tag& tag, const gdcm::DataSet& dataSet);

// Runs GDCM work under the assertion guard (GDCM is built with its
// assertions on, and some fire on damaged files): true when it returned,
// else false with the assertion's text in `failure`. GDCM's objects must
// live outside the work; after a failure they are only destroyed.
bool GuardGdcm(const std::function<void()>& work, std::string& failure);

// Reads the selected elements of the file under the assertion guard (of a
// deflated data set, in which GDCM cannot seek, every element up to the
// pixel data; from `inflated` when the file check gave it): an empty text,
// or the message that skips the file.
std::string ReadSelectedTags(gdcm::Reader& reader,
                             const char* fileName,
                             const std::set<gdcm::Tag>& tags,
                             bool deflated,
                             const std::string* inflated = nullptr);

// Points the reader at the file, or at `inflated` when the file check gave
// it; the stream it then reads (null for the file) must outlive the read.
std::unique_ptr<std::istream> SetSource(gdcm::Reader& reader,
                                        const char* fileName,
                                        const std::string* inflated);

// A seekable read-only stream buffer over bytes that outlive it, through
// which GDCM reads a file that the file check inflated.
class MemoryBuffer : public std::streambuf
{
public:
  explicit MemoryBuffer(const std::string& bytes);

protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

} // namespace ruvoDicomImport

#endif

/*
 * Keeps a matrix of doubles as an item's data and moves it between memory and text. GetData loads
 * on demand: UpdateData calls ReadData for an empty matrix, and InternalRestoreData fetches the
 * text, has ParseMatrix turn it into numbers and hands the result to SetData. InternalStoreData
 * goes the other way, writing the size into a tag and the values into text that ends in a file or
 * in output memory. In memory mode it has to run before StoreToArchive, which writes out the
 * buffer it prepared. ParseMatrix relies on the size tag set during the write, so tag array and
 * text belong together.
 */
#include "ruvoVMEItemScalarMatrix.h"

#include "ruvoCrypt.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"

#include <wx/datetime.h>
#include <wx/zipstrm.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <new>
#include <sstream>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEItemScalarMatrix";
const char* const kDimensionsTag = "SCALAR_MATRIX_DIMENSIONS";

// Building a std::string from a null pointer is undefined, so null becomes an empty string here.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

// The shortest text that reads back as exactly the same double.
void AppendNumber(std::string& text, double value)
{
  // The shortest form of a double needs at most 24 characters, so 64 leave ample room.
  // std::to_chars ignores the locale and adds no terminator, which is why the text is appended up
  // to result.ptr; 0.1 gives "0.1" and 1.0 gives "1".
  char buffer[64];
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  text.append(buffer, result.ptr);
}

} // namespace

ruvoVMEItemScalarMatrix::ruvoVMEItemScalarMatrix() = default;

ruvoVMEItemScalarMatrix::~ruvoVMEItemScalarMatrix() = default;

// May trigger a read, and returns an empty matrix when that read fails. Changes made through the
// reference bypass SetData, so they update neither the scalar range nor the data-modified flag.
vnl_matrix<double>& ruvoVMEItemScalarMatrix::GetData()
{
  UpdateData();
  return m_Data;
}

void ruvoVMEItemScalarMatrix::UpdateScalarRange()
{
  // An empty matrix has no minimum or maximum to ask for, so its range is set to 0, 0.
  if (m_Data.empty()) {
    m_ScalarRange[0] = 0;
    m_ScalarRange[1] = 0;
    return;
  }
  m_ScalarRange[0] = m_Data.min_value();
  m_ScalarRange[1] = m_Data.max_value();
}

void ruvoVMEItemScalarMatrix::SetData(const vnl_matrix<double>& data)
{
  // Setting equal values is a no-op: time stamps and the modified flag stay as they are, and no
  // event is sent.
  if (data.rows() == m_Data.rows() && data.cols() == m_Data.cols() && data == m_Data) {
    return;
  }
  const double zero[6] = { 0, 0, 0, 0, 0, 0 };
  if (data.empty()) {
    m_DataType = "";
    m_Bounds.Reset();
  } else {
    m_DataType = "vnl_matrix";
    m_Bounds.SetBounds(zero);
  }
  m_Data = data;
  UpdateScalarRange();
  m_UpdateTime.Modified();
  Modified();
  // With m_ReadFailed at 1 the data-modified flag is left alone. InternalRestoreData clears
  // m_ReadFailed after calling SetData, so values arriving in a read that started with it set are
  // not marked as needing a write.
  if (m_ReadFailed == 0) {
    SetDataModified(true);
  }
}

bool ruvoVMEItemScalarMatrix::IsDataPresent()
{
  return m_Data.rows() > 0 && m_Data.cols() > 0 && m_Data.data_block() != nullptr;
}

// Drops the values without storing them; the emptied matrix makes the next GetData read again.
// Data type, bounds and scalar range keep their last values.
void ruvoVMEItemScalarMatrix::ReleaseData()
{
  m_Data.set_size(0, 0);
}

void ruvoVMEItemScalarMatrix::UpdateData()
{
  if (m_Data.empty()) {
    ReadData();
  }
}

// A matrix has no extent in space, so its bounds are six zeros, marked valid by SetBounds. Valid
// bounds are accepted without loading when the data is absent; otherwise the data is read first.
void ruvoVMEItemScalarMatrix::UpdateBounds()
{
  if (IsDataPresent()) {
    if (m_Bounds.GetMTime() >= GetMTime() && m_Bounds.IsValid()) {
      return;
    }
    const double zero[6] = { 0, 0, 0, 0, 0, 0 };
    m_Bounds.SetBounds(zero);
    UpdateScalarRange();
    return;
  }
  if (m_Bounds.IsValid()) {
    return;
  }
  UpdateData();
  if (IsDataPresent()) {
    // Recurses at most once, because data is now present and the first branch returns. After a
    // failed read the bounds stay invalid.
    UpdateBounds();
  }
}

void ruvoVMEItemScalarMatrix::DeepCopy(ruvoVMEItem* other)
{
  ruvoVMEItemScalarMatrix* source = ruvoVMEItemScalarMatrix::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  ruvoVMEItem::DeepCopy(source);
  // Reads the source's data if it was released, so copying can cause file access on the source.
  const vnl_matrix<double>& data = source->GetData();
  if (!data.empty()) {
    m_Data = data;
  } else {
    m_Data.set_size(0, 0);
  }
  UpdateScalarRange();
  m_UpdateTime.Modified();
}

void ruvoVMEItemScalarMatrix::ShallowCopy(ruvoVMEItem* other)
{
  ruvoVMEItemScalarMatrix* source = ruvoVMEItemScalarMatrix::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  m_Data = source->GetData();
  UpdateScalarRange();
  m_UpdateTime.Modified();
}

// The base comparison runs first, so neither matrix is loaded when the common parts differ or the
// global flag is off.
bool ruvoVMEItemScalarMatrix::Equals(ruvoVMEItem* other)
{
  if (!ruvoVMEItem::Equals(other)) {
    return false;
  }
  if (!GetGlobalCompareDataFlag()) {
    return true;
  }
  ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::SafeDownCast(other);
  if (item == nullptr) {
    return false;
  }
  vnl_matrix<double> a = GetData();
  vnl_matrix<double> b = item->GetData();
  if (a.rows() != b.rows() || a.cols() != b.cols()) {
    return false;
  }
  if (a.empty() || b.empty()) {
    return true;
  }
  return a.min_value() == b.min_value() && a.max_value() == b.max_value();
}

void ruvoVMEItemScalarMatrix::GetScalarRange(double range[2]) const
{
  range[0] = m_ScalarRange[0];
  range[1] = m_ScalarRange[1];
}

// Invalidates pointers handed out by GetOutputMemory for encrypted text. The plain text in
// m_MatrixText is kept, so an item that is not crypting can still offer it afterwards.
void ruvoVMEItemScalarMatrix::ReleaseOutputMemory()
{
  m_EncryptedText.clear();
  m_EncryptedText.shrink_to_fit();
  m_OutputMemory = nullptr;
  m_OutputMemorySize = 0;
}

void ruvoVMEItemScalarMatrix::GetOutputMemory(const char*& buffer, int& size)
{
  // The prepared entry (encrypted text when crypting), else the plain text
  // of the last write unless the item is to be stored encrypted.
  if (m_OutputMemory != nullptr) {
    buffer = m_OutputMemory;
    size = m_OutputMemorySize;
  } else if (!m_Crypting && !m_MatrixText.IsEmpty()) {
    buffer = m_MatrixText.GetCStr();
    size = m_MatrixText.Length();
  } else {
    buffer = nullptr;
    size = 0;
  }
}

// Needs the buffer from a memory-mode InternalStoreData, and must run before ReleaseOutputMemory.
// The entry is named by the URL, the same name InternalRestoreData looks up.
bool ruvoVMEItemScalarMatrix::StoreToArchive(wxZipOutputStream* zip)
{
  if (zip == nullptr || !zip->IsOk()) {
    return false;
  }
  if (!zip->PutNextEntry(wxString::FromUTF8(m_URL.GetCStr()),
                         wxDateTime::Now(),
                         static_cast<wxFileOffset>(m_OutputMemorySize))) {
    return false;
  }
  if (m_OutputMemorySize > 0 && m_OutputMemory != nullptr) {
    zip->Write(m_OutputMemory, static_cast<size_t>(m_OutputMemorySize));
  }
  return zip->IsOk();
}

int ruvoVMEItemScalarMatrix::CalculateBufferChecksum(const char*, int)
{
  return 0;
}

int ruvoVMEItemScalarMatrix::CalculateFileChecksum(const char*)
{
  return 0;
}

bool ruvoVMEItemScalarMatrix::ParseMatrix(const std::string& text, vnl_matrix<double>& matrix)
{
  matrix.set_size(0, 0);
  const ruvoTagItem* tag = m_TagArray->GetTag(kDimensionsTag);
  long long rows = 0;
  long long cols = 0;
  if (tag != nullptr) {
    const double r = tag->GetValueAsDouble(0);
    const double c = tag->GetValueAsDouble(1);
    // Written as a negated range test so that NaN is refused too. The limit also keeps rows * cols
    // within long long.
    if (!(r >= 0 && r <= INT_MAX && c >= 0 && c <= INT_MAX)) {
      return false;
    }
    rows = static_cast<long long>(r);
    cols = static_cast<long long>(c);
    // Each value takes at least one character and one separator: a size
    // the text cannot hold is refused before anything is allocated.
    if (rows > 0 && cols > 0 && rows * cols > static_cast<long long>(text.size() / 2 + 1)) {
      return false;
    }
  }
  try {
    std::istringstream stream(text);
    // The writer uses a point as decimal separator whatever the locale, so the reader must not
    // follow a global locale that expects a comma.
    stream.imbue(std::locale::classic());
    if (text.empty()) {
      return false;
    }
    if (rows > 0) {
      matrix.set_size(static_cast<unsigned int>(rows), static_cast<unsigned int>(cols));
      if (!matrix.read_ascii(stream) || stream.fail()) {
        // Fewer numbers than the size promises.
        matrix.set_size(0, 0);
        return false;
      }
    } else if (!matrix.read_ascii(stream)) {
      matrix.set_size(0, 0);
      return false;
    }
  } catch (...) {
    matrix.set_size(0, 0);
    return false;
  }
  return !matrix.empty();
}

int ruvoVMEItemScalarMatrix::InternalRestoreData(const char* fileName, int status)
{
  // A result of 0 or more ends the read here; -1 means the text still has to be fetched and
  // parsed.
  const int prepared = PrepareRestore(fileName, status);
  if (prepared >= 0) {
    return prepared;
  }

  std::string text;
  std::string described = Text(fileName);
  if (m_IOMode == MEMORY_MODE) {
    // True means failure here. An entry not found in the archive gives false with empty input
    // memory, so the text stays empty and ParseMatrix rejects it below.
    if (ExtractFromArchive(this, fileName, m_URL.GetCStr())) {
      ruvoLogError(kSource, 150, "Error extracting item from the archive!");
      return 1;
    }
    described += " (entry " + Text(m_URL.GetCStr()) + ")";
    if (m_Crypting && m_InputMemory != nullptr) {
      // The entry holds the Base64 text of the encrypted matrix text.
      const bool decrypted = DecryptTextToString(m_InputMemory.get(), m_InputMemorySize, text);
      ReleaseInputMemory();
      if (!decrypted) {
        std::string message = "Cannot decrypt data file " + described;
        ruvoLogError(kSource, 160, message.c_str());
        return 1;
      }
    } else if (m_InputMemory != nullptr) {
      text.assign(m_InputMemory.get(), static_cast<std::size_t>(m_InputMemorySize));
      ReleaseInputMemory();
    }
  } else if (m_Crypting) {
    // PrepareRestore has already decrypted the file into m_DecryptedData; the swap takes the text
    // over without copying it and leaves the member empty.
    text.swap(m_DecryptedData);
    m_DecryptedData.clear();
  } else {
    std::ifstream file(Text(fileName), std::ios::in | std::ios::binary);
    if (!file) {
      ruvoLogError(kSource, 175, "Error accessing scalar data file.");
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
      ruvoLogError(kSource, 180, "Error accessing scalar data file.");
      return 1;
    }
  }

  vnl_matrix<double> matrix;
  if (!ParseMatrix(text, matrix)) {
    std::string message = "Cannot read data file " + described;
    ruvoLogError(kSource, 190, message.c_str());
    return 1;
  }
  SetData(matrix);
  m_ReadFailed = 0;
  return 0;
}

int ruvoVMEItemScalarMatrix::InternalStoreData(const char* url)
{
  // May load the data first, so an item whose values were released can still be written. If
  // nothing can be loaded the result is 4.
  const vnl_matrix<double>& data = GetData();
  if (data.empty()) {
    return 4;
  }
  ruvoStorage* storage = nullptr;
  ruvoString tmpFile;
  const int prepared = PrepareStore(url, kSource, storage, tmpFile);
  if (prepared >= 0) {
    return prepared;
  }
  // Common exit for errors after PrepareStore: logs, gives the temporary file back to the storage
  // and returns 1. In memory mode tmpFile is empty, so it just logs.
  auto fail = [&](const char* text, int line) {
    ruvoLogError(kSource, line, text);
    if (storage != nullptr && !tmpFile.IsEmpty()) {
      storage->ReleaseTmpFile(tmpFile.GetCStr());
    }
    return 1;
  };

  // m_OutputMemory may point into m_MatrixText, which is replaced below, so the old pointer is
  // dropped first.
  ReleaseOutputMemory();
  // Non-finite values have no text that the matrix reader takes back.
  for (unsigned int i = 0; i < data.rows(); ++i) {
    for (unsigned int j = 0; j < data.cols(); ++j) {
      if (!std::isfinite(data(i, j))) {
        return fail("Error on writing data! The matrix holds values that are not finite.", 240);
      }
    }
  }

  const double dimensions[2] = { static_cast<double>(data.rows()),
                                 static_cast<double>(data.cols()) };
  m_TagArray->SetTag(ruvoTagItem(kDimensionsTag, dimensions, 2));

  std::string text;
  for (unsigned int i = 0; i < data.rows(); ++i) {
    for (unsigned int j = 0; j < data.cols(); ++j) {
      AppendNumber(text, data(i, j));
      text += ' ';
    }
    text += '\n';
  }
  // Buffer lengths are passed on as int, so longer text is refused before the casts below.
  if (text.size() > static_cast<std::size_t>(INT_MAX) - 2) {
    return fail("Error on writing data! The matrix is too large.", 256);
  }
  m_MatrixText = text;

  if (m_IOMode == MEMORY_MODE) {
    if (m_Crypting) {
      if (!EncryptStringToText(text.data(), static_cast<int>(text.size()), m_EncryptedText)) {
        m_EncryptedText.clear();
        return fail("Error on encrypting data!", 266);
      }
      // m_OutputMemory borrows from m_EncryptedText or m_MatrixText and owns nothing; changing
      // either string makes it stale.
      m_OutputMemory = m_EncryptedText.data();
      m_OutputMemorySize = static_cast<int>(m_EncryptedText.size());
    } else {
      m_OutputMemory = m_MatrixText.GetCStr();
      m_OutputMemorySize = m_MatrixText.Length();
    }
    // Memory mode does not reach FinishFileStore, which clears this flag for files, so it is
    // cleared here.
    SetDataModified(false);
    return 0;
  }

  if (m_Crypting) {
    if (!EncryptBufferToFile(text.data(), static_cast<int>(text.size()), tmpFile.GetCStr())) {
      return fail("Error on encrypting data!", 280);
    }
  } else {
    std::FILE* file = std::fopen(tmpFile.GetCStr(), "wb");
    if (file == nullptr) {
      return fail("Error on writing data!", 286);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fputc('\n', file) != EOF;
    // Buffered bytes may reach the disk only on closing, so a full disk can show up first in
    // fclose. The file is closed even when writing failed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      return fail("Error on writing data!", 292);
    }
  }
  // The temporary file replaces the real one only after a complete write, so an earlier error
  // leaves the existing data file untouched by this method.
  return FinishFileStore(url, storage, tmpFile.GetCStr());
}

// Prints the matrix as currently held, without loading it; released data shows 0 rows and 0
// columns.
void ruvoVMEItemScalarMatrix::Print(std::ostream& os, const int indent) const
{
  ruvoVMEItem::Print(os, indent);
  ruvoIndent in(indent);
  os << in << "Scalar Range: " << m_ScalarRange[0] << m_ScalarRange[1] << std::endl;
  os << in << "Num rows: " << m_Data.rows() << std::endl;
  os << in << "Num columns: " << m_Data.cols() << std::endl;
}

/*
 * Copies header values from the first slice of the selected series onto the importer's tag array.
 * One table drives both halves of the work: its rows name the elements to request from the reader,
 * then the same rows are looked up in the data set and stored as text. The file check comes before
 * the read and passes on what it learned about deflated data. A failure is logged and ends only
 * the tag step.
 */
#include "ruvoOpImporterDicom.h"

#include "ruvoDicomFileCheck.h"
#include "ruvoDicomImport.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoLog.h"
#include "ruvoTagArray.h"

#include <gdcmDataSet.h>
#include <gdcmReader.h>
#include <gdcmTag.h>

#include <cstring>
#include <exception>
#include <string>

namespace {
// The standard header elements copied onto the result, in reading order.
struct TagRow
{
  // Key under which the value is stored in the tag array; it need not match the standard's own
  // keyword for the element.
  const char* Name;
  uint16_t Group;
  uint16_t Element;
};
const TagRow kTagRows[] = {
  { "PatientsName", 0x0010, 0x0010 },
  { "PatientsSex", 0x0010, 0x0040 },
  { "PatientsBirthDate", 0x0010, 0x0030 },
  { "PatientsWeight", 0x0010, 0x1030 },
  { "PatientID", 0x0010, 0x0020 },
  { "PixelSpacing", 0x0028, 0x0030 },
  { "PatientsAge", 0x0010, 0x1010 },
  { "InstitutionName", 0x0008, 0x0080 },
  { "StudyDescription", 0x0008, 0x1030 },
  { "SeriesDescription", 0x0008, 0x103E },
  { "AcquisitionDate", 0x0008, 0x0022 },
  { "ProtocolName", 0x0018, 0x1030 },
  { "Modality", 0x0008, 0x0060 },
  { "Manufacturer", 0x0008, 0x0070 },
  { "ManufacturersModelName", 0x0008, 0x1090 },
  { "KVP", 0x0018, 0x0060 },
  { "XRayTubeCurrent", 0x0018, 0x1151 },
  { "FocalSpots", 0x0018, 0x1190 },
  { "FilterType", 0x0018, 0x1160 },
  { "SliceThickness", 0x0018, 0x0050 },
  { "TableHeight", 0x0018, 0x1130 },
  { "ExposureTime", 0x0018, 0x1150 },
  { "TotalCollimationWidth", 0x0018, 0x9307 },
  { "SpiralPitchFactor", 0x0018, 0x9311 },
  { "SpacingBetweenSlices", 0x0018, 0x0088 },
  { "ConvolutionKernel", 0x0018, 0x1210 },
};
} // namespace

// An absent element and one without plain bytes, such as a sequence, both come back as an empty
// string, which ImportDicomTags takes as nothing to store.
ruvoString ruvoOpImporterDicom::DicomTagAsString(const gdcm::Tag& tag, const gdcm::DataSet& dataSet)
{
  if (!dataSet.FindDataElement(tag)) {
    return ruvoString("");
  }
  const gdcm::ByteValue* bytes = dataSet.GetDataElement(tag).GetByteValue();
  if (!bytes || !bytes->GetPointer()) {
    return ruvoString("");
  }
  const char* data = bytes->GetPointer();
  const size_t length = bytes->GetLength();
  // The value may lack a terminator, so the search is bounded by its length. Text padded with a
  // NUL is cut there: an M followed by a NUL byte has length 2 and gives used = 1, while a
  // trailing space stays.
  const void* nul = std::memchr(data, '\0', length);
  const size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : length;
  return ruvoString(std::string(data, used));
}

void ruvoOpImporterDicom::ImportDicomTags()
try {
  if (!m_SelectedSeries || m_SelectedSeries->Slices.empty()) {
    return;
  }
  if (!m_TagArray) {
    m_TagArray = ruvoTagArray::New();
    m_TagArray->Register(this);
    m_TagArray->SetName("TagArray");
  }
  const char* fileName = m_SelectedSeries->Slices.front()->FileName.GetCStr();
  std::string reason;
  ruvoDicomFileCheck::Contents contents;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::HEADER, reason, &contents)) {
    ruvoLogMessage(
      "Warning: File <%s> can not be opened and will be skipped: %s", fileName, reason.c_str());
    return;
  }
  std::set<gdcm::Tag> tags;
  for (const TagRow& row : kTagRows) {
    tags.insert(gdcm::Tag(row.Group, row.Element));
  }
  // The set must be complete before the read, because the reader is asked for just these elements
  // and ImportExtraTags later looks in the same data set.
  RequestExtraTags(tags);
  gdcm::Reader reader;
  const std::string refusal = ruvoDicomImport::ReadSelectedTags(
    reader, fileName, tags, contents.Deflated, contents.Inflated.get());
  if (!refusal.empty()) {
    ruvoLogMessage("%s", refusal.c_str());
    return;
  }
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
  for (const TagRow& row : kTagRows) {
    const ruvoString value = DicomTagAsString(gdcm::Tag(row.Group, row.Element), dataSet);
    if (!value.IsEmpty()) {
      m_TagArray->SetTag(row.Name, value.GetCStr(), RUVO_STRING_TAG);
    }
  }
  ImportExtraTags(m_TagArray, dataSet);
  m_TagArray->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
} catch (const std::exception& e) {
  ruvoLogMessage("Cannot read the tags of the series: %s", e.what());
}

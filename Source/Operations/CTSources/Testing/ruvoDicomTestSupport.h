#ifndef ruvoDicomTestSupport_h
#define ruvoDicomTestSupport_h

// DICOM series written at test time by dcmtk's dump2dcm (from a text dump
// and a raw pixel file) and converted by gdcmconv, holding the known field
// HU = 10x + 20y + 30z + 100 in patient millimetres. The folders are private
// (mkdtemp) and removed with the object.

#include "ruvoGUIDicomSettings.h"
#include "ruvoSettingsStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvoDicomTest {

inline double Field(const double p[3])
{
  return 10.0 * p[0] + 20.0 * p[1] + 30.0 * p[2] + 100.0;
}

// Runs a program with its arguments (no shell); its output is discarded.
// The exit status, or -1 when it could not start.
inline int Run(const std::vector<std::string>& arguments)
{
  std::vector<char*> argv;
  for (const std::string& a : arguments) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// A private folder, removed with the object.
class TempFolder
{
public:
  TempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruvoDicomXXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) {
      m_Path = buffer.data();
    }
  }
  ~TempFolder()
  {
    if (!m_Path.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_Path, ignored);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
  std::string m_Path;
};

// One series to write.
// A private HOME with a fresh settings store, and the DICOM importer's
// settings object in it, for as long as it lives.
class DicomSettingsHome
{
public:
  DicomSettingsHome()
  {
    const char* old = std::getenv("HOME");
    m_OldHome = old ? old : "";
    if (Ready()) {
      ::setenv("HOME", m_Home.Path().c_str(), 1);
    }
    ruvoSettingsStoreReset();
    m_Settings = std::make_unique<ruvoGUIDicomSettings>(nullptr, "DICOM");
  }
  ~DicomSettingsHome()
  {
    m_Settings.reset();
    ruvoSettingsStoreReset();
    ::setenv("HOME", m_OldHome.c_str(), 1);
  }
  bool Ready() const { return !m_Home.Path().empty(); }
  ruvoGUIDicomSettings* Settings() const { return m_Settings.get(); }

  DicomSettingsHome(const DicomSettingsHome&) = delete;
  DicomSettingsHome& operator=(const DicomSettingsHome&) = delete;

private:
  TempFolder m_Home;
  std::string m_OldHome;
  std::unique_ptr<ruvoGUIDicomSettings> m_Settings;
};

struct Series
{
  std::string StudyUID = "1.2.826.0.1.3680043.9.7777.1";
  std::string SeriesUID = "1.2.826.0.1.3680043.9.7777.1.1";
  std::string FilePrefix = "slice";
  int Columns = 16;
  int Rows = 12;
  // PixelSpacing: distance between rows, then between columns.
  double RowSpacing = 1.5;
  double ColumnSpacing = 0.5;
  double Origin[3] = { -4.0, 2.0, 10.0 };
  double RowDirection[3] = { 1, 0, 0 };
  double ColumnDirection[3] = { 0, 1, 0 };
  // Positions along the normal of each slice, in file order.
  std::vector<double> Offsets = { 0.0, 2.5, 5.0, 7.5 };
  // When not zero, the direction the offsets step along instead of the
  // normal (as a tilted gantry writes them).
  double Step[3] = { 0, 0, 0 };
  // Decimals of the written positions (-1: ten significant digits).
  int PositionDecimals = -1;
  double Slope = 1.0;
  double Intercept = -1024.0;
  // The PixelSpacing, RescaleSlope and RescaleIntercept texts written in
  // place of the values above, when not empty (the pixels keep the values).
  std::string WrittenSpacing;
  std::string WrittenSlope;
  std::string WrittenIntercept;
  // Stored values unsigned 16-bit (else signed).
  bool Unsigned = true;
  int BitsStored = 12;
  // Transfer syntax written by dump2dcm ("+te", "+tb", "+ti", "+td"; "-F
  // +ti" a data set without meta header; blanks separate arguments) and an
  // optional gdcmconv conversion ("--jpeg", "--jpegls", ...).
  std::string DumpSyntax = "+te";
  std::string Conversion;
  // Or any encoder called as Encoder... IN OUT ("dcmcrle", "+ot").
  std::vector<std::string> Encoder;
  // Frames per file, frame f lying FrameStep f further along the normal,
  // with the intercept Intercept + FrameInterceptStep f.
  int Frames = 1;
  double FrameStep = 2.5;
  double FrameInterceptStep = 0.0;
  // Or frame f lying FrameOffsets[f] further along the normal.
  std::vector<double> FrameOffsets;
  // An enhanced CT object: position, orientation, pixel spacing and rescale
  // in the functional groups (per frame: position, and the rescale when it
  // varies), none of them in the plain elements; the pixel measures and the
  // rescale only when written.
  bool Enhanced = false;
  bool WriteFrameSpacing = true;
  bool WriteFrameRescale = true;
  std::string Photometric = "MONOCHROME2";
  bool WritePosition = true;
  // PixelSpacing written (else the pixel spacing comes from ExtraLines or
  // is the default).
  bool WriteSpacing = true;
  std::string AcquisitionNumber = "1";
  std::string PatientName = "DOE^JANE";
  std::string SeriesDescription = "Thorax";
  // TriggerTime of each slice (none when empty) and CardiacNumberOfImages
  // (none when 0).
  std::vector<double> TriggerTimes;
  int CardiacImages = 0;
  // Extra dump lines for every slice.
  std::vector<std::string> ExtraLines;
};

inline void Normal(const Series& s, double n[3])
{
  const double* u = s.RowDirection;
  const double* v = s.ColumnDirection;
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
}

// Patient position of frame f of slice k.
inline void SlicePosition(const Series& s, int k, int f, double p[3])
{
  double n[3];
  Normal(s, n);
  const bool stepped = s.Step[0] != 0 || s.Step[1] != 0 || s.Step[2] != 0;
  for (int a = 0; a < 3; ++a) {
    const double frame = s.FrameOffsets.empty() ? f * s.FrameStep : s.FrameOffsets[f];
    p[a] = s.Origin[a] + s.Offsets[k] * (stepped ? s.Step[a] : n[a]) + frame * n[a];
  }
}

// Patient position of pixel (column i, row j) of frame f of slice k.
inline void PixelPosition(const Series& s, int k, int i, int j, double p[3], int f = 0)
{
  SlicePosition(s, k, f, p);
  for (int a = 0; a < 3; ++a) {
    p[a] += i * s.ColumnSpacing * s.RowDirection[a] + j * s.RowSpacing * s.ColumnDirection[a];
  }
}

inline std::string Decimals(const double* values, int count, int decimals = -1)
{
  std::string text;
  char number[64];
  for (int i = 0; i < count; ++i) {
    if (decimals >= 0) {
      std::snprintf(number, sizeof number, "%.*f", decimals, values[i]);
    } else {
      std::snprintf(number, sizeof number, "%.10g", values[i]);
    }
    if (i) {
      text += "\\";
    }
    text += number;
  }
  return text;
}

// Writes the series into the folder; false when a tool fails.
inline bool Write(const Series& s, const std::string& folder, int* sopCounter)
{
  for (size_t k = 0; k < s.Offsets.size(); ++k) {
    std::vector<unsigned char> pixels;
    for (int f = 0; f < s.Frames; ++f) {
      const double frameIntercept = s.Intercept + f * s.FrameInterceptStep;
      for (int j = 0; j < s.Rows; ++j) {
        for (int i = 0; i < s.Columns; ++i) {
          double p[3];
          PixelPosition(s, static_cast<int>(k), i, j, p, f);
          const double value = Field(p);
          const long stored = std::lround((value - frameIntercept) / s.Slope);
          const uint16_t bits = static_cast<uint16_t>(stored);
          pixels.push_back(static_cast<unsigned char>(bits & 0xff));
          pixels.push_back(static_cast<unsigned char>(bits >> 8));
        }
      }
    }
    const std::string base = folder + "/" + s.FilePrefix + std::to_string(k);
    {
      std::ofstream raw(base + ".raw", std::ios::binary);
      raw.write(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    }
    double position[3];
    SlicePosition(s, static_cast<int>(k), 0, position);
    double orientation[6] = { s.RowDirection[0],    s.RowDirection[1],    s.RowDirection[2],
                              s.ColumnDirection[0], s.ColumnDirection[1], s.ColumnDirection[2] };
    const double spacing[2] = { s.RowSpacing, s.ColumnSpacing };
    const double slope = s.Slope;
    const double intercept = s.Intercept;
    const std::string spacingText =
      s.WrittenSpacing.empty() ? Decimals(spacing, 2) : s.WrittenSpacing;
    const std::string slopeText = s.WrittenSlope.empty() ? Decimals(&slope, 1) : s.WrittenSlope;
    auto interceptText = [&s](double value) {
      return s.WrittenIntercept.empty() ? Decimals(&value, 1) : s.WrittenIntercept;
    };
    std::ofstream dump(base + ".dump");
    dump << "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n";
    dump << "(0008,0016) UI =" << (s.Enhanced ? "EnhancedCTImageStorage" : "CTImageStorage")
         << "\n";
    dump << "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.2." << ++*sopCounter << "]\n";
    dump << "(0008,0060) CS [CT]\n";
    dump << "(0008,0070) LO [ACME]\n";
    dump << "(0008,103e) LO [" << s.SeriesDescription << "]\n";
    dump << "(0010,0010) PN [" << s.PatientName << "]\n";
    dump << "(0018,0050) DS [2.5]\n";
    dump << "(0020,000d) UI [" << s.StudyUID << "]\n";
    dump << "(0020,000e) UI [" << s.SeriesUID << "]\n";
    dump << "(0020,0012) IS [" << s.AcquisitionNumber << "]\n";
    dump << "(0020,0013) IS [" << k + 1 << "]\n";
    if (s.WritePosition && !s.Enhanced) {
      dump << "(0020,0032) DS [" << Decimals(position, 3, s.PositionDecimals) << "]\n";
    }
    if (!s.Enhanced) {
      dump << "(0020,0037) DS [" << Decimals(orientation, 6) << "]\n";
    }
    dump << "(0028,0002) US 1\n";
    dump << "(0028,0004) CS [" << s.Photometric << "]\n";
    if (s.Frames > 1) {
      dump << "(0028,0008) IS [" << s.Frames << "]\n";
    }
    dump << "(0028,0010) US " << s.Rows << "\n";
    dump << "(0028,0011) US " << s.Columns << "\n";
    if (s.WriteSpacing && !s.Enhanced) {
      dump << "(0028,0030) DS [" << spacingText << "]\n";
    }
    dump << "(0028,0100) US 16\n";
    dump << "(0028,0101) US " << s.BitsStored << "\n";
    dump << "(0028,0102) US " << s.BitsStored - 1 << "\n";
    dump << "(0028,0103) US " << (s.Unsigned ? 0 : 1) << "\n";
    if (!s.Enhanced) {
      dump << "(0028,1052) DS [" << interceptText(intercept) << "]\n";
      dump << "(0028,1053) DS [" << slopeText << "]\n";
    }
    if (!s.TriggerTimes.empty()) {
      dump << "(0018,1060) DS [" << Decimals(&s.TriggerTimes[k], 1) << "]\n";
    }
    if (s.CardiacImages > 0) {
      dump << "(0018,1090) IS [" << s.CardiacImages << "]\n";
    }
    for (const std::string& line : s.ExtraLines) {
      dump << line << "\n";
    }
    if (s.Enhanced) {
      // An item of a sequence of one item holding the lines.
      auto macro = [&dump](const char* sequence, const std::vector<std::string>& lines) {
        dump << sequence << " SQ (Sequence with undefined length)\n";
        dump << "(fffe,e000) na (Item with undefined length)\n";
        for (const std::string& line : lines) {
          dump << line << "\n";
        }
        dump << "(fffe,e00d) na (ItemDelimitationItem)\n";
        dump << "(fffe,e0dd) na (SequenceDelimitationItem)\n";
      };
      auto rescale = [&](double frameIntercept) {
        if (s.WriteFrameRescale) {
          macro("(0028,9145)",
                { "(0028,1052) DS [" + interceptText(frameIntercept) + "]",
                  "(0028,1053) DS [" + slopeText + "]",
                  "(0028,1054) LO [HU]" });
        }
      };
      const bool perFrameRescale = s.FrameInterceptStep != 0.0;
      dump << "(5200,9229) SQ (Sequence with undefined length)\n";
      dump << "(fffe,e000) na (Item with undefined length)\n";
      macro("(0020,9116)", { "(0020,0037) DS [" + Decimals(orientation, 6) + "]" });
      if (s.WriteFrameSpacing) {
        macro("(0028,9110)", { "(0018,0050) DS [2.5]", "(0028,0030) DS [" + spacingText + "]" });
      }
      if (!perFrameRescale) {
        rescale(intercept);
      }
      dump << "(fffe,e00d) na (ItemDelimitationItem)\n";
      dump << "(fffe,e0dd) na (SequenceDelimitationItem)\n";
      dump << "(5200,9230) SQ (Sequence with undefined length)\n";
      for (int f = 0; f < s.Frames; ++f) {
        dump << "(fffe,e000) na (Item with undefined length)\n";
        double framePosition[3];
        SlicePosition(s, static_cast<int>(k), f, framePosition);
        if (s.WritePosition) {
          macro("(0020,9113)",
                { "(0020,0032) DS [" + Decimals(framePosition, 3, s.PositionDecimals) + "]" });
        }
        if (perFrameRescale) {
          rescale(intercept + f * s.FrameInterceptStep);
        }
        dump << "(fffe,e00d) na (ItemDelimitationItem)\n";
      }
      dump << "(fffe,e0dd) na (SequenceDelimitationItem)\n";
    }
    dump << "(7fe0,0010) OW =" << base << ".raw\n";
    dump.close();
    const std::string dicom = base + ".dcm";
    const bool convert = !s.Conversion.empty() || !s.Encoder.empty();
    const std::string written = convert ? base + ".tmp" : dicom;
    std::vector<std::string> dump2dcm = { "dump2dcm" };
    for (size_t start = 0; start < s.DumpSyntax.size();) {
      const size_t end = std::min(s.DumpSyntax.find(' ', start), s.DumpSyntax.size());
      dump2dcm.push_back(s.DumpSyntax.substr(start, end - start));
      start = end + 1;
    }
    dump2dcm.insert(dump2dcm.end(), { base + ".dump", written });
    if (Run(dump2dcm) != 0) {
      return false;
    }
    if (convert) {
      std::vector<std::string> encoder = s.Encoder;
      if (encoder.empty()) {
        encoder = { "gdcmconv", s.Conversion };
      }
      encoder.insert(encoder.end(), { written, dicom });
      if (Run(encoder) != 0) {
        return false;
      }
      std::remove(written.c_str());
    }
    std::remove((base + ".raw").c_str());
    std::remove((base + ".dump").c_str());
  }
  return true;
}

// ---- Byte-level damage of written files ----

inline std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the little-endian header of element (group, element), whose VR
// follows when `vr` is given; npos when absent.
inline size_t FindElement(const std::string& bytes,
                          uint16_t group,
                          uint16_t element,
                          const char* vr = nullptr)
{
  std::string pattern = { static_cast<char>(group & 0xff),
                          static_cast<char>(group >> 8),
                          static_cast<char>(element & 0xff),
                          static_cast<char>(element >> 8) };
  if (vr) {
    pattern += vr;
  }
  return bytes.rfind(pattern);
}

inline void PutLittle(std::string& bytes, size_t at, uint32_t value, int width)
{
  for (int i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

inline uint32_t GetLittle(const std::string& bytes, size_t at, int width)
{
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

} // namespace ruvoDicomTest

#endif

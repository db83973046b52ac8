#ifndef ruvoDicomFileCheck_h
#define ruvoDicomFileCheck_h

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Decides whether a file may be handed to GDCM. GDCM sizes its buffers by
// the length fields it reads, recurses once per nested sequence, and its
// decoders write into buffers sized by the image attributes; some damaged
// files make it fail an assertion (Debian builds it with its assertions
// on), which the importer's assertion guard turns into the failure of that
// file. The DICOM importer passes every file through here first: the
// header before the folder scan and the tag import, the whole file before
// each pixel read.
//
// Refused, each with its reason:
// - what is not a regular, non-empty file (a pipe would block the reader);
// - a start other than the preamble and "DICM" or a meta group, or a plain
//   little-endian data set from group 0008 (explicit when its first
//   element names a VR, else implicit);
// - a meta group (explicit little endian) whose group length, when given,
//   does not match it (GDCM and dcmtk would start the data set at other
//   places), or whose transfer syntax GDCM or dcmtk does not know;
// - in the data set, walked before either parser reads it and with nothing
//   allocated from a length field: element headers cut short or with a VR
//   GDCM does not know, lengths past the file or the enclosing item,
//   undefined lengths outside sequences and encapsulated pixel data (an
//   icon's too), misplaced items and delimiters, sequences nested more
//   than 32 deep (both parsers recurse per level, and dcmtk's stack runs
//   out some ten thousand levels down), a deflated data set over 2 GiB or
//   past what its image needs (its pixel data, 64 MiB of header and 16 KiB
//   per frame), refused at the first value that would take it there;
// - pixel data that do not match the image attributes: Rows, Columns,
//   BitsAllocated and SamplesPerPixel that are not one US value, bits or
//   samples no decoder takes, stored bits GDCM's decoders fail an assertion
//   on, an icon's samples its pixel format fails one on (BitsStored,
//   HighBit, PixelRepresentation and the icon's SamplesPerPixel judged by
//   their first value, as GDCM reads them, whatever their length), a
//   NumberOfFrames that is not a positive number; uncompressed, fewer
//   bytes than the frames need; encapsulated, over 2 GiB once decoded, and
//   frames that fail ruvoDicomFrameCheck (at either scope, so that the scan
//   skips a file whose frames cannot be decoded);
// - whatever dcmtk's parser refuses when it reads the same part of the
//   file under strict settings (no recovery from parse errors, the meta
//   group length respected, no transfer syntax guessing; values over 4 KiB
//   left in the file, its own log off);
// - files GDCM would fail an assertion on or misread, named here where the
//   scan can skip them: one that ends with its meta header, a Recognition
//   Code that names no ACR-NEMA version, a data set without meta header and
//   without an image class GDCM knows (read as an ACR-NEMA image) in a
//   colour model GDCM's raw decoder does not convert, uncompressed pixel
//   data of BitsAllocated 12 longer than the whole 3-byte groups of 2
//   values that decoder unpacks and a pad byte to an even length, and an
//   image pixel or geometry attribute in another VR than its own (GDCM
//   asserts, or reads a pixel spacing it cannot parse as 1 mm).
// GDCM's other assertions on what a file holds fail the file under the
// guard, with the assertion's text.
class ruvoDicomFileCheck
{
public:
  enum Scope
  {
    // Everything up to the pixel data, and that they end within the file
    // (their declared length; encapsulated, their fragments' items and
    // frames).
    HEADER,
    // The whole file.
    WHOLE_FILE
  };

  // What a passed file holds.
  struct Contents
  {
    bool PixelData = false;
    // A deflated data set: GDCM cannot seek in it, so it is read up to the
    // pixel data rather than by selected elements.
    bool Deflated = false;
    // The name of the codec that decodes the pixel data ("JPEG 2000");
    // null where they are not compressed.
    const char* Codec = nullptr;
    // Of compressed pixel data: where each frame starts, as the index of
    // its first fragment (0 the first after the offset table).
    std::vector<std::uint32_t> FrameStarts;
    // Where in the file their items start (the offset table first).
    std::uint64_t FragmentsAt = 0;
    // A deflated file as the check inflated it (its meta group naming
    // explicit VR little endian): later readers read this, so that the
    // file is inflated once.
    std::shared_ptr<const std::string> Inflated;
    // The SOPClassUID and SeriesInstanceUID of the data set as the walk
    // read them (without their padding; empty where it did not), given for
    // a refused file too: what the walk read before the fault, none when
    // an assertion failed.
    std::string SopClass;
    std::string SeriesInstanceUID;
  };

  // True when GDCM may read the part of the file the scope names;
  // otherwise false and `reason` says in a few words what is wrong. When
  // given, `contents` tells what a passed file holds (of a refused one,
  // its two UIDs where they were read).
  static bool Check(const char* fileName,
                    Scope scope,
                    std::string& reason,
                    Contents* contents = nullptr);

  ruvoDicomFileCheck() = delete;
};

#endif

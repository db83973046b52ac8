#ifndef ruvoDicomFileCheck_h
#define ruvoDicomFileCheck_h

#include <string>

// Decides whether a file may be handed to GDCM. GDCM stops the process on
// some malformed files (Debian builds it with its assertions on) and sizes
// buffers by the length fields it reads, so the DICOM importer passes every
// file through here first: the header before the folder scan and the tag
// import, the whole file before each pixel read.
//
// Two checks run. An own walk over the element headers, with nothing
// allocated from a length field: a regular, non-empty file; the preamble
// and "DICM" with an explicit little-endian meta group whose group length
// (when given) matches, or a plain little-endian data set starting with
// group 0008 (explicit when its first element names a VR, else implicit);
// a transfer syntax both GDCM and dcmtk know; in the data set every VR one
// GDCM reads, every length within the file or the enclosing item, even
// sequence and item lengths, undefined lengths only on sequences and
// encapsulated pixel data (an icon's too), well-formed items and
// delimiters, nesting at most 32 deep; image attributes that describe the
// pixel data (uncompressed: at least as many bytes as the frames need;
// encapsulated: at most 2 GiB once decoded), in a colour model GDCM's raw
// decoder converts where it reads the file as an ACR-NEMA image. The
// whole-file check also walks the pixel data (within the file;
// encapsulated: an offset table, then a fragment per frame whose stream
// header matches the attributes, RLE frames of at most 15 segments, JPEG-LS
// frames closed by their end marker) and what follows. Deflated data sets are
// inflated on the fly for the walk (up to 2 GiB). Then dcmtk's parser reads
// the same part of the file under strict settings (no recovery from parse
// errors, the meta group length respected, no transfer syntax guessing),
// with values over 4 KiB left unread and its own log off.
class ruvoDicomFileCheck
{
public:
  enum Scope
  {
    // Everything up to the pixel data, and that they end within the file
    // (their declared length; encapsulated, their fragments' items).
    HEADER,
    // The whole file.
    WHOLE_FILE
  };

  // True when GDCM may read the part of the file the scope names;
  // otherwise false and `reason` says in a few words what is wrong. When
  // given, `pixelData` tells whether a passed file holds pixel data.
  static bool Check(const char* fileName,
                    Scope scope,
                    std::string& reason,
                    bool* pixelData = nullptr);

  ruvoDicomFileCheck() = delete;
};

#endif

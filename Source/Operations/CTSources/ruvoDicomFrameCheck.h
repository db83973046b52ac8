#ifndef ruvoDicomFrameCheck_h
#define ruvoDicomFrameCheck_h

#include <cstdint>
#include <string>
#include <vector>

class DcmPixelSequence;

// Checks the frames of encapsulated pixel data, as dcmtk read them (values
// left in the file are read in parts, never whole), against the image
// attributes, before GDCM decodes them: its decoders write into a buffer
// sized by the attributes, and some stop the process or spend seconds on a
// stream that does not match. Part of ruvoDicomFileCheck.
class ruvoDicomFrameCheck
{
public:
  // The streams whose frames are checked.
  enum Codec
  {
    // Fragments are only counted.
    NO_CODEC,
    RLE_CODEC,
    JPEG_CODEC,
    JPEG_LS_CODEC,
    JPEG2000_CODEC
  };

  // The image attributes the frames must match.
  struct Image
  {
    unsigned Rows = 0;
    unsigned Columns = 0;
    unsigned BitsAllocated = 0;
    unsigned SamplesPerPixel = 1;
    unsigned long long Frames = 1;
  };

  // The codec's name ("JPEG 2000"); null for NO_CODEC.
  static const char* Name(Codec codec);

  // An offset table, then a fragment per frame at least (RLE: exactly), the
  // offset table (when filled) pointing at fragments. Without one, a file
  // of one frame holds it in all its fragments; of several, a frame starts
  // at a fragment that opens with the stream's start marker (JPEG 2000:
  // after a fragment where the frame before ends with its end marker, as
  // the bytes FF 4F may open any fragment of its packets; every fragment
  // where there are as many as frames). A JPEG family frame opens with a
  // frame header that describes the image, read over as many of the
  // frame's fragments as it takes (JPEG and JPEG-LS: at most 16 bits
  // allocated, one frame header in a process GDCM decodes (not arithmetic
  // coding), well-formed tables, a first scan that uses them with the
  // parameters of its process, and a JPEG-LS frame of 8 bits or fewer only
  // in 8 bits allocated, a JPEG frame's JFIF segment of major version 1;
  // JPEG 2000: SIZ, then a main header with the coding style and
  // quantization the decoder takes, and a first tile-part header of whole
  // segments from SOT up to SOD), a JPEG or JPEG-LS frame's stream ends
  // with its end marker (which may lie over its last two fragments), zeros
  // aside; an RLE frame holds one segment per byte of a sample (at most
  // 15), each decoding to Rows x Columns bytes.
  // False with the reason otherwise. When given, `frameStarts` gets the
  // index of each frame's first fragment (0 the first after the offset
  // table) of a compressed stream.
  static bool Check(DcmPixelSequence& fragments,
                    const Image& image,
                    Codec codec,
                    std::string& reason,
                    std::vector<std::uint32_t>* frameStarts = nullptr);

  ruvoDicomFrameCheck() = delete;
};

#endif

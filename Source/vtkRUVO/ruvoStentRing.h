#ifndef ruvoStentRing_h
#define ruvoStentRing_h

// Ring arithmetic that the stent mesh builder's designs share (in
// ruvoStentMeshBuilder.cpp and ruvoStentMeshBuilderType2.cpp).
namespace ruvoStentRing {

constexpr double kPi = 3.14159265358979323846;

// A column index wrapped onto a ring of t columns: in [0, t).
inline int Wrap(long long column, int t)
{
  long long c = column % t;
  return static_cast<int>(c < 0 ? c + t : c);
}

} // namespace ruvoStentRing

#endif

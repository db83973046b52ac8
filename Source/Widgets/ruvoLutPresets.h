#ifndef ruvoLutPresets_h
#define ruvoLutPresets_h

// The 21 named lookup-table presets. Filling a preset sets the table's number
// of values and its entries only; range, hue/saturation/value/alpha ranges,
// ramp and scale are left as they are. Pure data: no GUI is needed.

class vtkLookupTable;

constexpr int ruvoLutPresetCount = 21;

// Preset names; the index is the preset number used below.
extern const char* const ruvoLutPresetNames[ruvoLutPresetCount];

// Fills preset 0 ("default").
void ruvoLutPresetDefault(vtkLookupTable* lut);

// Fills preset `index`; any index outside 0..20 fills preset 0.
void ruvoLutPreset(int index, vtkLookupTable* lut);

// Number of the first preset whose entries all equal those of `lut`, or -1
// when none does. The table is not changed.
int ruvoLutPresetIndex(vtkLookupTable* lut);

// Number of the preset with this exact name, or -1.
int ruvoLutPresetNumber(const char* name);

#endif

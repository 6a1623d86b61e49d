// The window catalogue: names and codes, the cosine-sum coefficient sets
// (one per normalisation) and the parameters of the fixed Kaiser and
// Gaussian codes; name lookup in both directions.
#include "windows.hpp"

#include <cstring>
#include <strings.h>

namespace dsp {

// The short names first, then the same names with the DSP_WINDOW_ prefix;
// a code's first entry is its display name.
const WindowName kWindowNames[kWindowNameCount] = {
    {"Uniform", 0},
    {"Rectangular", 0},
    {"None", 0},
    {"P000", 0},
    {"Bartlett", 1},
    {"Triangular", 1},
    {"Hann", 2},
    {"P110", 2},
    {"Hamming", 3},
    {"P100", 3},
    {"Blackman", 4},
    {"Blackman_Harris3", 5},
    {"P200", 5},
    {"Blackman_Harris4", 6},
    {"P310", 6},
    {"Lowleak", 6},
    {"Gausstop", 7},
    {"P400", 7},
    {"Flat4", 8},
    {"P301", 8},
    {"Flattop", 9},
    {"Flat5", 9},
    {"P401", 9},
    {"Flat6", 10},
    {"P511", 10},
    {"Flat7", 11},
    {"P611", 11},
    {"P501", 12},
    {"P601", 13},
    {"Kaiser70", 14},
    {"Kaiser80", 15},
    {"Kaiser90", 16},
    {"Kaiser100", 17},
    {"Kaiser110", 18},
    {"Kaiser120", 19},
    {"Gauss60", 20},
    {"Gauss70", 21},
    {"Gauss80", 22},
    {"Riemann", 23},
    {"Sinc_Lobe", 23},
    {"DSP_WINDOW_UNIFORM", 0},
    {"DSP_WINDOW_RECTANGULAR", 0},
    {"DSP_WINDOW_NONE", 0},
    {"DSP_WINDOW_P000", 0},
    {"DSP_WINDOW_BARTLETT", 1},
    {"DSP_WINDOW_TRIANGULAR", 1},
    {"DSP_WINDOW_HANN", 2},
    {"DSP_WINDOW_P110", 2},
    {"DSP_WINDOW_HAMMING", 3},
    {"DSP_WINDOW_P100", 3},
    {"DSP_WINDOW_BLACKMAN", 4},
    {"DSP_WINDOW_BLACKMAN_HARRIS3", 5},
    {"DSP_WINDOW_P200", 5},
    {"DSP_WINDOW_BLACKMAN_HARRIS4", 6},
    {"DSP_WINDOW_P310", 6},
    {"DSP_WINDOW_LOWLEAK", 6},
    {"DSP_WINDOW_GAUSSTOP", 7},
    {"DSP_WINDOW_P400", 7},
    {"DSP_WINDOW_FLAT4", 8},
    {"DSP_WINDOW_P301", 8},
    {"DSP_WINDOW_FLATTOP", 9},
    {"DSP_WINDOW_FLAT5", 9},
    {"DSP_WINDOW_P401", 9},
    {"DSP_WINDOW_FLAT6", 10},
    {"DSP_WINDOW_P511", 10},
    {"DSP_WINDOW_FLAT7", 11},
    {"DSP_WINDOW_P611", 11},
    {"DSP_WINDOW_P501", 12},
    {"DSP_WINDOW_P601", 13},
    {"DSP_WINDOW_KAISER70", 14},
    {"DSP_WINDOW_KAISER80", 15},
    {"DSP_WINDOW_KAISER90", 16},
    {"DSP_WINDOW_KAISER100", 17},
    {"DSP_WINDOW_KAISER110", 18},
    {"DSP_WINDOW_KAISER120", 19},
    {"DSP_WINDOW_GAUSS60", 20},
    {"DSP_WINDOW_GAUSS70", 21},
    {"DSP_WINDOW_GAUSS80", 22},
    {"DSP_WINDOW_RIEMANN", 23},
    {"DSP_WINDOW_SINC_LOBE", 23},
};

namespace {

// One window per entry, with the same shape scaled three ways, so any two sets of a window differ
// by a constant factor apart from rounding. Hann shows how: the peak set 0.5, 0.5 sums to 1; its
// rms is sqrt(0.5² + 0.5²/2) = 0.6124, and 0.5 / 0.6124 gives the 0.8165 of the rms set. Only the
// first count values of a row are meaningful; shorter initialisers leave the rest zero. The row
// order must agree with the normalisation flag values, because closedScale passes its flag
// straight in as the set number.
struct CosineSets {
    int count;
    double c[3][7]; // set 0 mean, set 1 rms, set 2 peak
};

// Index: code 0 at 0, then the cosine-sum codes in order (2..13 at 1..12).
const CosineSets kCosineSets[1 + wcodes::last_cosine_sum - wcodes::first_cosine_sum + 1] = {
    // 0 rectangular
    {1, {{1.0}, {1.0}, {1.0}}},
    // 2 Hann
    {2,
     {{1.0, 1.0},
      {0.816496580927726, 0.816496580927726},
      {0.5, 0.5}}},
    // 3 Hamming
    {2,
     {{1.0, 0.8518518518518519},
      {0.8566034682170329, 0.729699250703398},
      {0.54, 0.46}}},
    // 4 Blackman
    {3,
     {{1.0, 1.1904761904761905, 0.19047619047619047},
      {0.76099944650684, 0.905951722031952, 0.144952275525112},
      {0.42, 0.5, 0.08}}},
    // 5 Blackman_Harris3
    {3,
     {{1.0, 1.171912, 0.184449},
      {0.766131803818887, 0.897839054477, 0.14131224508259},
      {0.424383190860823, 0.497339753968089, 0.078277055171088}}},
    // 6 Blackman_Harris4
    {4,
     {{1.0, 1.36998268534551, 0.405410267365249, 0.0354275820197432},
      {0.703382979783909, 0.963622503470687, 0.28515868189436, 0.0249191582075858},
      {0.355768, 0.487396, 0.144232, 0.012604}}},
    // 7 Gausstop
    {5,
     {{1.0, 1.45875529058, 0.543087184, 0.08816718498, 0.00390252806},
      {0.67186010909274, 0.98007948866869, 0.364878614689109, 0.0592360145190626,
       0.00262195292812908},
      {0.3232153788984078, 0.47149214396487166, 0.1755341299514293, 0.028496990099716707,
       0.0012613570855745683}}},
    // 8 Flat4
    {4,
     {{0.9994484, 1.911456, 1.078578, 0.183162},
      {0.540110737248871, 1.03296769435899, 0.582873071546678, 0.0989823615265958},
      {0.239523981482822, 0.458092235226179, 0.258487878813733, 0.0438959044772663}}},
    // 9 Flattop
    {5,
     {{0.9996403, 1.940411, 1.3079112, 0.4038558, 0.0350962},
      {0.511503346408074, 0.992883860231563, 0.669241681837557, 0.206647924424725,
       0.0179582833407247},
      {0.213283237831627, 0.414006058783449, 0.279055911943774, 0.0861666667911267,
       0.00748812465002295}}},
    // 10 Flat6
    {6,
     {{0.999760855, 1.959279864368, 1.482207318028, 0.639636244612, 0.1236443547086,
       0.00669641875546},
      {0.486122572817733, 0.952677996716077, 0.720706788313935, 0.311015994818339,
       0.0601206893875967, 0.00325605898429494},
      {0.191847568346755, 0.375972989750395, 0.28442588877861, 0.122742011293553,
       0.0237265428747444, 0.00128499895594193}}},
    // 11 Flat7
    {7,
     {{0.999820406, 1.968927018592, 1.58314833527, 0.813811630104, 0.226727679792,
       0.0278660778114, 0.000908305448086},
      {0.468805828779846, 0.923210265782527, 0.742322484061889, 0.381588166666788,
       0.106310350533314, 0.013066126301104, 0.000425895376629477},
      {0.177865709213752, 0.350267506494545, 0.281638382006947, 0.144775183509154,
       0.0403343233670632, 0.00495730999606168, 0.000161585412477099}}},
    // 12 P501
    {6,
     {{0.99974762, 1.95719157697, 1.462421292406, 0.611433912448, 0.11186507767,
       0.00553658087878},
      {0.489148752531658, 0.957599497301472, 0.715522134332392, 0.299157636933899,
       0.0547324765765759, 0.00270889530114197},
      {0.194193773561842, 0.380170365312055, 0.284064801584131, 0.118766633064811,
       0.0217289855238924, 0.00107544095326841}}},
    // 13 P601
    {7,
     {{0.999813874, 1.967871907162, 1.57208459675, 0.79456597081, 0.21505509556,
       0.0252934034374, 0.00076928806393},
      {0.470756142359013, 0.926560244624348, 0.740206251856888, 0.374116444065528,
       0.101257353806709, 0.0119092416488318, 0.000362214498874338},
      {0.179324203849725, 0.352952756714861, 0.281965299769994, 0.142511435204976,
       0.0385717630030842, 0.0045365638065367, 0.00013797765082358}}},
};

// Kaiser shape parameters in ascending code order, read by kaiserBeta. The code range fixes the
// array size, so widening the range without adding a value here would compile and leave a beta of
// zero at the end.
const double kKaiserBeta[wcodes::last_kaiser - wcodes::first_kaiser + 1] = {9.473960131326246,  10.751776690564654, 12.014077292090791,
                               13.264372446115681, 14.505082414495599, 15.73795091271457};
// Gaussian widths in ascending code order. They shrink as the code rises, while the Kaiser betas
// above grow.
const double kGaussSigma[wcodes::last_gauss - wcodes::first_gauss + 1] = {0.1583722, 0.1442161, 0.1328102};

} // namespace

// Looks up one row of the coefficient table. The result points into static storage, so callers
// must not free it. A code without a cosine sum, such as the triangle, or a set outside 0..2 gives
// null and leaves *count unwritten; otherwise count must point to a valid int.
const double *windowCoefficients(int code, int set, int *count) {
    if (set < 0 || set > 2) return nullptr;
    int index;
    // Code 1, the triangle, has no coefficients and separates the rectangular window from the
    // other sums, so code 0 is mapped on its own and the rest close the gap: Hann, code 2, lands
    // at index 1.
    if (code == wcodes::uniform)
        index = 0;
    else if (isCosineSum(code))
        index = code - wcodes::first_cosine_sum + 1;
    else
        return nullptr;
    *count = kCosineSets[index].count;
    return kCosineSets[index].c[set];
}

// The code is not range-checked, so it must already be known to be a Kaiser code. Kaiser90, third
// in the range, reads entry 2, about 12.014.
double kaiserBeta(int code) { return kKaiserBeta[code - wcodes::first_kaiser]; }
// Same precondition as kaiserBeta, for the Gaussian codes.
double gaussSigma(int code) { return kGaussSigma[code - wcodes::first_gauss]; }

} // namespace dsp

// Writes the display name of a code. A name that does not fit is cut short and still reported as
// success: with size 5, Hamming becomes "Hamm".
extern "C" DSP_API int dsp_window_to_str(int code, char *buf, int size) {
    // A size of zero must be refused here, since size - 1 below would wrap to a huge unsigned
    // value and there would be no byte for the terminator.
    if (buf == nullptr || size <= 0) return -1;
    for (const dsp::WindowName &entry : dsp::kWindowNames) {
        // The first match ends the scan, so table order decides the result: code 6 yields
        // Blackman_Harris4, never P310 or Lowleak.
        if (entry.code != code) continue;
        size_t room = size_t(size) - 1;
        size_t length = std::strlen(entry.name);
        if (length > room) length = room;
        std::memcpy(buf, entry.name, length);
        buf[length] = '\0';
        return 0;
    }
    // An unknown code still leaves a valid, empty string in the buffer.
    buf[0] = '\0';
    return -1;
}

// Accepts every alias, short or prefixed, so "hann" and "dsp_window_p110" both give 2. The whole
// name must match, which means a name truncated by dsp_window_to_str may not convert back.
extern "C" DSP_API int dsp_window_from_str(const char *name, int *code) {
    if (name == nullptr || code == nullptr) return -1;
    for (const dsp::WindowName &entry : dsp::kWindowNames) {
        if (strcasecmp(entry.name, name) == 0) {
            *code = entry.code;
            return 0;
        }
    }
    *code = 0;
    // The 0 stored for an unknown name is also the code of Uniform, so only the return value tells
    // the two apart.
    return -1;
}
